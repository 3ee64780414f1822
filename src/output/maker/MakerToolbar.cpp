/*
 * Turns clicks in the toolbar and the custom size dialog into calls on a shared GifMaker, which
 * holds the chosen size, background and aspect setting. The toolbar keeps no copy of these: the
 * maker's change signals lead to refresh, which reads the state again and updates the controls.
 * Preview requests leave as a signal for the owner to act on. Both widgets hold the maker by
 * reference, so it must outlive them.
 */
#include "output/maker/MakerToolbar.h"

#include "output/maker/GifMaker.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

QIcon swatch(const QColor &color) {
  QPixmap pixmap(16, 16);
  pixmap.fill(color);
  QPainter painter(&pixmap);
  painter.setPen(Qt::gray);
  // A one pixel pen draws one pixel past the given width and height, so 15 puts the border on the
  // last row and column of the 16 pixel square.
  painter.drawRect(0, 0, 15, 15);
  return QIcon(pixmap);
}

} // namespace

CustomSizeDialog::CustomSizeDialog(GifMaker &maker, QWidget *parent)
    : QDialog(parent), maker_(maker), width_(new QLineEdit(this)), height_(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("Custom Size"));
  for (QLineEdit *field : {width_, height_})
    field->setMaxLength(5);
  auto *form = new QFormLayout(this);
  form->addRow(QStringLiteral("Width"), width_);
  form->addRow(QStringLiteral("Height"), height_);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CustomSizeDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CustomSizeDialog::reject);
}

// The maker checks the raw texts and returns a message when it refuses them. The fields are
// cleared only on success, because the same dialog is shown again for the next size.
void CustomSizeDialog::accept() {
  if (const auto refusal = maker_.addCustomSize(width_->text(), height_->text())) {
    maker_.showAlertWithMsg(*refusal);
    return;
  }
  width_->clear();
  height_->clear();
  QDialog::accept();
}

MakerToolbar::MakerToolbar(GifMaker &maker, QWidget *parent)
    : QWidget(parent), maker_(maker), size_(new QPushButton(this)),
      background_(new QPushButton(QStringLiteral("Background"), this)),
      keepAspect_(new QCheckBox(QStringLiteral("Maintain aspect ratio"), this)),
      preview_(new QPushButton(QStringLiteral("Preview As"), this)) {
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The casts give the list one element type, which the loop needs to deduce it.
  for (QWidget *w : {static_cast<QWidget *>(size_), static_cast<QWidget *>(background_),
                     static_cast<QWidget *>(keepAspect_), static_cast<QWidget *>(preview_)})
    layout->addWidget(w);
  layout->addStretch();

  // The menu is built on each click, so it shows the sizes and selection of that moment. An entry
  // carries its index in the maker's list, which is what chooseSize takes.
  connect(size_, &QPushButton::clicked, this, [this] {
    QMenu menu(this);
    const QList<QSize> sizes = maker_.sizes().sizes();
    for (int i = 0; i < sizes.size(); ++i) {
      QAction *a = menu.addAction(CanvasSizeList::title(sizes[i]));
      a->setCheckable(true);
      a->setChecked(sizes[i] == maker_.sizes().selected());
      connect(a, &QAction::triggered, this, [this, i] { maker_.chooseSize(i); });
    }
    menu.addSeparator();
    connect(menu.addAction(QStringLiteral("Customize...")), &QAction::triggered, this,
            &MakerToolbar::openCustomSize);
    menu.exec(size_->mapToGlobal(QPoint(0, size_->height())));
  });
  connect(background_, &QPushButton::clicked, this, [this] {
    const QColor chosen = QColorDialog::getColor(maker_.background(), this, QString(),
                                                 QColorDialog::ShowAlphaChannel);
    // Cancelling the colour dialog returns an invalid colour, and the background then stays as it
    // is.
    if (chosen.isValid())
      maker_.setBackground(chosen);
  });
  connect(keepAspect_, &QCheckBox::toggled, this, [this](bool on) { maker_.setKeepAspect(on); });
  connect(preview_, &QPushButton::clicked, this, [this] {
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("Preview as GIF")), &QAction::triggered, this,
            [this] { Q_EMIT previewRequested(true); });
    connect(menu.addAction(QStringLiteral("Preview as Video")), &QAction::triggered, this,
            [this] { Q_EMIT previewRequested(false); });
    menu.exec(preview_->mapToGlobal(QPoint(0, preview_->height())));
  });
  connect(&maker_, &GifMaker::sizesChanged, this, &MakerToolbar::refresh);
  connect(&maker_, &GifMaker::backgroundChanged, this, &MakerToolbar::refresh);
  connect(&maker_, &GifMaker::keepAspectChanged, this, &MakerToolbar::refresh);
  connect(&maker_, &GifMaker::editingStateChanged, this, &MakerToolbar::refresh);
  refresh();
}

// The dialog is made on first use and kept. Its parent is the top-level window, which also deletes
// it.
void MakerToolbar::openCustomSize() {
  if (!custom_)
    custom_ = new CustomSizeDialog(maker_, window());
  custom_->show();
  custom_->raise();
  custom_->widthField()->setFocus();
}

// Runs once at construction and then after each connected maker signal, so it must not change the
// maker itself.
void MakerToolbar::refresh() {
  const QSize s = maker_.sizes().selected();
  size_->setText(QStringLiteral("Size (%1 x %2)").arg(s.width()).arg(s.height()));
  background_->setIcon(swatch(maker_.background()));
  {
    // Without the blocker, setChecked would emit toggled and send the value straight back to the
    // maker.
    const QSignalBlocker block(keepAspect_);
    keepAspect_->setChecked(maker_.keepAspect());
  }
  const bool editing = !maker_.frames().isEmpty();
  for (QWidget *w : {static_cast<QWidget *>(size_), static_cast<QWidget *>(background_),
                     static_cast<QWidget *>(keepAspect_), static_cast<QWidget *>(preview_)})
    w->setEnabled(editing);
}
