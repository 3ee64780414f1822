#include "editor/CanvasWindowController.h"

#include "appcore/AppDelegate.h"
#include "platform/UserDefaults.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace {
// Shows the capture as it is, without converting it to a pixmap first.
class CaptureView : public QLabel {
public:
  QImage image;
  void paintEvent(QPaintEvent *event) override {
    if (image.isNull()) {
      QLabel::paintEvent(event);
      return;
    }
    QPainter p(this);
    p.drawImage(event->rect(), image,
                QRectF(QPointF(event->rect().topLeft()) * image.devicePixelRatio(),
                       QSizeF(event->rect().size()) * image.devicePixelRatio()));
  }
};
} // namespace

CanvasWindowController::CanvasWindowController(QObject *parent) : QObject(parent) {}

CanvasWindowController::~CanvasWindowController() {
  if (window_) {
    closingForGood_ = true;
    window_->removeEventFilter(this);
    delete window_.data();
  }
}

QWidget *CanvasWindowController::window() {
  if (!window_)
    windowDidLoad();
  return window_;
}

void CanvasWindowController::adoptWindowFrame(std::unique_ptr<QWidget> frame) {
  if (!window_)
    adoptedFrame_ = std::move(frame);
}

std::unique_ptr<QWidget> CanvasWindowController::takeWindowFrame() {
  if (!window_ || !closingForGood_)
    return nullptr; // only a window that has been cleaned up
  std::unique_ptr<QWidget> frame(window_.data());
  window_ = nullptr;
  frame->removeEventFilter(this);
  frame->hide();
  // Changing the flags would make a new native window: such a frame is not
  // worth keeping.
  if (!frame->windowFlags().testFlag(Qt::WindowCloseButtonHint))
    return nullptr;
  delete frame->layout();
  qDeleteAll(frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
  imageLabel_ = nullptr;
  scroll_ = nullptr;
  return frame;
}

void CanvasWindowController::windowDidLoad() {
  QWidget *w = adoptedFrame_ ? adoptedFrame_.release() : new QWidget(nullptr, Qt::Window);
  w->setObjectName(QStringLiteral("CanvasWindowController"));
  w->setWindowTitle(QStringLiteral("Korvel"));
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  auto *layout = new QVBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(w);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setMinimumSize(1, 1); // small captures get small windows
  scroll_->setAlignment(Qt::AlignCenter);
  imageLabel_ = new CaptureView;
  imageLabel_->setAlignment(Qt::AlignCenter);
  scroll_->setWidget(imageLabel_);
  scroll_->setWidgetResizable(false);
  layout->addWidget(scroll_);
  w->installEventFilter(this);
  window_ = w;

  // Every editor starts from the same tool settings.
  AppDelegate *app = AppDelegate::getAppDelegate();
  auto &defaults = platform::UserDefaults::standard();
  if (!defaults.contains(QStringLiteral("PixelateValue")))
    defaults.setValue(QStringLiteral("PixelateValue"), 10);
  app->strokeWidth = 5;
  app->setStepIncrementCounter(0);
  app->stepRadius = 50;
  app->magnifyRatio = 2;
  app->eraserSize = 3;
  app->pixelateSize = float(defaults.doubleForKey(QStringLiteral("PixelateValue")));
  app->iSelectedVideoFileName = QString();
  saved_ = false;

  if (gif_ || video_) {
    imageLabel_->setText(gif_ ? tr("The GIF and movie maker is not available yet.")
                              : tr("The movie editor is not available yet."));
    imageLabel_->adjustSize();
  } else if (!image_.isNull()) {
    setImage(image_);
  }
}

void CanvasWindowController::setImage(const QImage &image) {
  image_ = image;
  if (!imageLabel_)
    return;
  static_cast<CaptureView *>(imageLabel_)->image = image;
  imageLabel_->resize(image.deviceIndependentSize().toSize());
  imageLabel_->update();
}

void CanvasWindowController::showWindow() {
  QWidget *w = window();
  w->show();
  w->raise();
  w->activateWindow();
}

void CanvasWindowController::SetWindowSize(const QSizeF &size) {
  QWidget *w = window();
  QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  QSize wanted(int(std::ceil(size.width())), int(std::ceil(size.height())));
  if (wanted.isEmpty())
    wanted = QSize(640, 480);
  if (screen) {
    const QRect avail = screen->availableGeometry();
    wanted = wanted.boundedTo(avail.size());
    w->resize(wanted);
    const QRect frame(QPoint(), wanted);
    w->move(avail.center() - frame.center());
  } else {
    w->resize(wanted);
  }
}

void CanvasWindowController::setCloseButtonEnabled(bool enabled) {
  closeEnabled_ = enabled;
  if (window_)
    window_->setWindowFlag(Qt::WindowCloseButtonHint, enabled);
}

bool CanvasWindowController::eventFilter(QObject *watched, QEvent *event) {
  if (watched == window_ && event->type() == QEvent::Close && !closingForGood_) {
    event->ignore();
    if (closeEnabled_)
      closeThisWindow();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void CanvasWindowController::closeThisWindow() {
  if (saved_) {
    if (onDismissRequested)
      onDismissRequested();
    return;
  }
  if (!askSaveBeforeClosing)
    return; // nobody to ask: keep the unsaved capture open
  QPointer<CanvasWindowController> self(this);
  askSaveBeforeClosing([self](int code) {
    if (!self)
      return;
    if (code == 1)
      self->QuickShareWithZelcor();
    else if (code == -1 && self->onDismissRequested)
      self->onDismissRequested();
  });
}

void CanvasWindowController::cleanup() {
  AppDelegate *app = AppDelegate::getAppDelegate();
  app->clearSelectedImage();
  app->iSelectedVideoUrl = QUrl();
  if (imageLabel_)
    static_cast<CaptureView *>(imageLabel_)->image = QImage();
  image_ = QImage();
  if (window_) {
    closingForGood_ = true;
    window_->close();
  }
}

void CanvasWindowController::report(const QString &message) {
  if (reportError)
    reportError(message);
}

void CanvasWindowController::release() {
  // After cleanup() the emptied frame can serve the next editor; a frame
  // not worth keeping is closed and freed here.
  std::unique_ptr<QWidget> frame = takeWindowFrame();
  if (frame && onFrameReleased) {
    onFrameReleased(std::move(frame));
  } else if (window_) {
    QWidget *w = window_.data();
    window_ = nullptr;
    w->hide();
    w->close();
    w->deleteLater();
  }
  deleteLater();
}

void CanvasWindowController::QuickShareWithZelcor() {
  report(tr("Uploading to Korvel is not available yet. Your capture is still open."));
}

void CanvasWindowController::copyToClipboard() {
  if (image_.isNull()) {
    report(tr("There is no capture to copy."));
    return;
  }
  QGuiApplication::clipboard()->setImage(image_);
}

void CanvasWindowController::saveLocally() {
  report(tr("Saving to a file is not available yet."));
}
void CanvasWindowController::btnSaveAsVideoAction() {
  report(tr("Saving as a movie is not available yet."));
}
void CanvasWindowController::btnSaveAsGifAction() {
  report(tr("Saving as a GIF is not available yet."));
}
void CanvasWindowController::ShareWithZelcor() {
  report(tr("Uploading to Korvel is not available yet. Your capture is still open."));
}
void CanvasWindowController::EditNameAndTags() {
  report(tr("Editing the name and tags is not available yet."));
}
void CanvasWindowController::emailAttachment() {
  report(tr("Sending by e-mail is not available yet."));
}
void CanvasWindowController::sendLink() {
  report(tr("Sending a link is not available yet."));
}
void CanvasWindowController::print() {
  report(tr("Printing is not available yet."));
}
void CanvasWindowController::clearAllAnnotations() {
  report(tr("Annotations are not available in this editor yet."));
}
void CanvasWindowController::undo() {
  report(tr("Annotations are not available in this editor yet."));
}
void CanvasWindowController::redo() {
  report(tr("Annotations are not available in this editor yet."));
}
void CanvasWindowController::selectAll() {
  report(tr("Annotations are not available in this editor yet."));
}
void CanvasWindowController::deselectAll() {
  report(tr("Annotations are not available in this editor yet."));
}

void CanvasWindowController::setGifFramesDataForEdit(const QVariantMap &) {
  report(tr("The GIF and movie maker is not available yet."));
}

void CanvasWindowController::setImagesToCreateGiforMovie(const QList<QImage> &) {
  report(tr("The GIF and movie maker is not available yet."));
}
