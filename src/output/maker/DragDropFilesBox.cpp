/*
 * Draws a dashed drop target with a hint and a button, and turns dropped local files into a
 * notification. An accepted drag sets hovering_, which paintEvent() reads to colour the border;
 * leaving or dropping clears it. The paths go out through the notification centre, so the box
 * needs no reference to whatever adds the images.
 */
#include "output/maker/DragDropFilesBox.h"

#include "platform/NotificationCenter.h"
#include "platform/Presenters.h"
#include "ui/BrandColors.h"

#include <QDragEnterEvent>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

DragDropFilesBox::DragDropFilesBox(QWidget *parent)
    : QFrame(parent), add_(new QPushButton(QStringLiteral("Add Images"), this)) {
  setObjectName(QStringLiteral("DragDropFilesBox"));
  // Without this, Qt delivers no drag or drop events to the widget.
  setAcceptDrops(true);
  auto *hint = new QLabel(QStringLiteral("Drag and drop images here\nor"), this);
  hint->setAlignment(Qt::AlignCenter);
  // The words sit on the box's own panel (paintEvent), in the palette's
  // colours, so they read in both appearances whatever lies behind.
  QFont font = hint->font();
  font.setPixelSize(16);
  hint->setFont(font);
  hint->setForegroundRole(QPalette::WindowText);
  add_->setMinimumSize(160, 40);
  add_->setStyleSheet(QStringLiteral("QPushButton { background: rgb(232, 78, 19); color: white; "
                                     "border: 1.5px solid black; font-weight: bold; }"));
  auto *layout = new QVBoxLayout(this);
  layout->addStretch();
  layout->addWidget(hint, 0, Qt::AlignCenter);
  layout->addWidget(add_, 0, Qt::AlignCenter);
  layout->addStretch();
  setMinimumSize(420, 260);
}

// One unsuitable entry refuses the whole drag. imageFormat() opens the file to examine it, so the
// disk is read for each URL until one fails.
bool DragDropFilesBox::acceptsFiles(const QList<QUrl> &urls) {
  if (urls.isEmpty())
    return false;
  for (const QUrl &url : urls)
    if (!url.isLocalFile() || QImageReader::imageFormat(url.toLocalFile()).isEmpty())
      return false;
  return true;
}

void DragDropFilesBox::dragEnterEvent(QDragEnterEvent *event) {
  if (event->mimeData()->hasUrls() && acceptsFiles(event->mimeData()->urls())) {
    hovering_ = true;
    update();
    event->acceptProposedAction();
  } else {
    // Qt sends no drop for a drag whose enter event was ignored, so dropEvent() follows only an
    // accepted one.
    event->ignore();
  }
}

void DragDropFilesBox::dragLeaveEvent(QDragLeaveEvent *) {
  hovering_ = false;
  update();
}

void DragDropFilesBox::dropEvent(QDropEvent *event) {
  // A drop is not followed by a leave event, so the highlight has to be cleared here too.
  hovering_ = false;
  update();
  QVariantList paths;
  for (const QUrl &url : event->mimeData()->urls())
    if (url.isLocalFile())
      paths << url.toLocalFile();
  if (paths.isEmpty()) { // nothing came with the drop
    event->ignore();
    platform::Presenters::AlertRequest alert;
    alert.message = QStringLiteral("Paste Error");
    alert.informativeText = QStringLiteral("Sorry, but the past operation failed");
    platform::Presenters::beginAlert(alert, [](int) {});
    return;
  }
  event->acceptProposedAction();
  platform::NotificationCenter::defaultCenter().post(kNotification, nullptr,
                                                     {{QStringLiteral("paths"), paths}});
}

void DragDropFilesBox::paintEvent(QPaintEvent *event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(hovering_ ? BrandColors::orange() : QColor(150, 150, 150), 2, Qt::DashLine);
  painter.setPen(pen);
  // Child widgets are painted after their parent, so this fill lies beneath the hint and the
  // button.
  painter.setBrush(palette().color(QPalette::Window));
  // The 2-pixel pen straddles the outline and reaches 1 pixel beyond it; the inset of 2 keeps the
  // border inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
}
