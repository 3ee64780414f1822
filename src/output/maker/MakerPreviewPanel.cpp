/*
 * Shows one preview at a time, an animated GIF or a movie, and remakes it when the size, aspect or
 * background control is used. A control changes the shared GifMaker and then calls preview, which
 * asks the maker for a file; the maker answers with previewReady, and show hands the path to the
 * matching player. The panel holds the maker by reference, so the maker must outlive it.
 */
#include "output/maker/MakerPreviewPanel.h"

#include "output/maker/MoviePreviewPlayer.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

MakerPreviewPanel::MakerPreviewPanel(GifMaker &maker, QWidget *parent)
    : QWidget(parent), maker_(maker), title_(new QLabel(this)), stage_(new QWidget(this)),
      gif_(new QLabel(stage_)), movie_(new MoviePreviewPlayer(stage_)), sizes_(new QComboBox(this)),
      keepAspect_(new QCheckBox(QStringLiteral("Maintain aspect ratio"), this)),
      background_(new QPushButton(QStringLiteral("Background"), this)),
      close_(new QPushButton(QStringLiteral("Close"), this)) {
  setObjectName(QStringLiteral("MakerPreviewPanel"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#MakerPreviewPanel { background: black; } QLabel, QCheckBox "
                               "{ color: white; }"));
  title_->setAlignment(Qt::AlignCenter);
  gif_->setAlignment(Qt::AlignCenter);
  auto *controls = new QHBoxLayout;
  controls->addWidget(title_);
  controls->addStretch();
  controls->addWidget(sizes_);
  controls->addWidget(keepAspect_);
  controls->addWidget(background_);
  controls->addWidget(close_);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 0, 8, 8);
  layout->addWidget(stage_, 1);
  layout->addLayout(controls);

  // Set before toggled is connected, so building the panel starts no preview.
  keepAspect_->setChecked(maker.keepAspect());
  reloadSizes();
  connect(&maker_, &GifMaker::sizesChanged, this, &MakerPreviewPanel::reloadSizes);
  // activated comes only from the user's picks, so refilling the list in reloadSizes does not
  // remake the preview.
  connect(sizes_, &QComboBox::activated, this, [this](int index) {
    maker_.chooseSize(index);
    preview(format_);
  });
  connect(keepAspect_, &QCheckBox::toggled, this, [this](bool on) {
    maker_.setKeepAspect(on);
    preview(format_);
  });
  // The box follows a change made outside the panel. Without the blocker, toggled would call
  // preview and open a closed panel.
  connect(&maker_, &GifMaker::keepAspectChanged, this, [this](bool on) {
    const QSignalBlocker block(keepAspect_);
    keepAspect_->setChecked(on);
  });
  connect(background_, &QPushButton::clicked, this, [this] {
    const QColor chosen = QColorDialog::getColor(maker_.background(), this, QString(),
                                                 QColorDialog::ShowAlphaChannel);
    if (chosen.isValid()) {
      maker_.setBackground(chosen);
      preview(format_);
    }
  });
  connect(close_, &QPushButton::clicked, this, &MakerPreviewPanel::closePanel);
  connect(&maker_, &GifMaker::previewReady, this,
          [this](GifMaker::Format format, const QString &path) { show(format, path); });
  QWidget::hide();
}

MakerPreviewPanel::~MakerPreviewPanel() = default;

// The player is never enlarged past the chosen size. A panel of 800 x 600 leaves 800 x 540 above
// the controls; a chosen 1000 x 300 is cut to 800 x 300 and placed at (0, 120). No room or an
// empty size gives an empty rectangle.
QRect MakerPreviewPanel::playerRect(QSize panel, QSize chosen) {
  const int B = panel.width(), C = panel.height() - kControlsHeight;
  const int w = std::min(B, chosen.width()), h = std::min(C, chosen.height());
  if (w <= 0 || h <= 0)
    return {};
  return QRect(int(B / 2.0 - w / 2.0), int(C / 2.0 - h / 2.0), w, h);
}

void MakerPreviewPanel::reloadSizes() {
  const QSignalBlocker block(sizes_);
  sizes_->clear();
  for (const QSize &s : maker_.sizes().sizes())
    sizes_->addItem(CanvasSizeList::title(s));
  sizes_->setCurrentIndex(maker_.sizes().selectedIndex());
}

void MakerPreviewPanel::preview(GifMaker::Format format) {
  format_ = format;
  movie_->pause();
  QWidget::show();
  raise();
  Q_EMIT shownChanged(true);
  // Without room for a player the rectangle is empty, so the full chosen size is requested
  // instead.
  const QRect rect = playerRect(size(), maker_.sizes().selected());
  maker_.makePreview(format, rect.isEmpty() ? maker_.sizes().selected() : rect.size());
}

void MakerPreviewPanel::show(GifMaker::Format format, const QString &path) {
  // isHidden looks at the panel's own state, not its parents', so the signal marks a real change
  // after preview has already opened it.
  const bool was = !isHidden();
  QWidget::show();
  raise();
  if (!was)
    Q_EMIT shownChanged(true);
  placePlayers();
  if (format == GifMaker::Format::Gif) {
    title_->setText(QStringLiteral("GIF Preview"));
    movie_->pause();
    movie_->hide();
    // The panel owns one QMovie at most, so the last one goes before its successor is made.
    delete gifMovie_;
    gifMovie_ = new QMovie(path, QByteArray(), this);
    gif_->setMovie(gifMovie_);
    gif_->show();
    gifMovie_->start();
  } else {
    title_->setText(QStringLiteral("Video Preview"));
    gif_->hide();
    if (gifMovie_)
      gifMovie_->stop();
    movie_->show();
    movie_->play(path);
  }
}

void MakerPreviewPanel::placePlayers() {
  // The stage already excludes the controls, so their height is added back for playerRect to take
  // off: a stage 500 high passes 560 and gets 500.
  const QRect rect = playerRect(QSize(stage_->width(), stage_->height() + kControlsHeight),
                                maker_.sizes().selected());
  gif_->setGeometry(rect);
  movie_->setGeometry(rect);
}

void MakerPreviewPanel::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  placePlayers();
}

void MakerPreviewPanel::closePanel() {
  movie_->pause();
  if (gifMovie_)
    gifMovie_->stop();
  const bool was = !isHidden();
  QWidget::hide();
  if (was)
    Q_EMIT shownChanged(false);
}
