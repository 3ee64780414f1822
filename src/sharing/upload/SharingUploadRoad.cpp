/*
 * Takes an output file from request to upload window. uploadFile() first runs passGates(), then
 * either opens the window at once through openUploadWindow() or has the media engine convert a
 * movie first and opens the window from the completion callback. While a conversion runs,
 * converting_ holds its job, and that same pointer makes isUploading() refuse a second request.
 * The outcome reaches the caller through info.finished, which is called here when a conversion
 * fails or no window opens after it, and otherwise is passed on to the window. install() has to
 * run before the hub can build the three sharing windows, and uninstall() undoes its
 * registrations.
 */
#include "sharing/upload/SharingUploadRoad.h"

#include "appcore/AppDelegate.h"
#include "appcore/hub/WindowHub.h"
#include "platform/Dispatch.h"
#include "platform/Presenters.h"
#include "platform/media/MediaEngine.h"
#include "service/KorvelServiceProvider.h"
#include "sharing/link/GetLinkWindowController.h"
#include "sharing/upload/UploadConfirmWindow.h"
#include "sharing/upload/UploadWindowController.h"
#include "ui/ErrorAlert.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The small note shown on the output window while a movie is converted.
QWidget *conversionNote(QWidget *parent) {
  auto *note = new QLabel(QObject::tr("Converting the movie to MPEG-4..."), parent);
  note->setObjectName(QStringLiteral("conversionNote"));
  note->setAlignment(Qt::AlignCenter);
  note->setStyleSheet(QStringLiteral("background: rgb(232,78,19); color: white; "
                                     "border-radius: 6px; padding: 8px 16px;"));
  // The size must be settled before the move, which centres by the note's own width. In an 800 x
  // 600 parent a 200 x 30 note lands at x = (800 - 200) / 2 = 300 and y = 600 - 30 - 12 = 558.
  note->adjustSize();
  if (parent)
    note->move((parent->width() - note->width()) / 2, parent->height() - note->height() - 12);
  note->show();
  note->raise();
  return note;
}

} // namespace

SharingUploadRoad::SharingUploadRoad(QObject *parent) : QObject(parent) {}

SharingUploadRoad::~SharingUploadRoad() {
  // The completion callback holds only a QPointer to this object, so if it still arrives after the
  // destructor it removes the note and returns.
  if (converting_)
    converting_->cancel();
}

bool SharingUploadRoad::passGates(QWidget *) {
  AppDelegate *app = AppDelegate::getAppDelegate();
  // The gates run in a fixed order and the first that fails ends the check, so the user gets one
  // message at a time. A missing session opens the sign-in window instead of an alert.
  if (!KorvelServiceProvider::sharedInstance()->GetZelcorSessionID()) {
    app->ShowZCLoginWindowController();
    return false;
  }
  if (isUploading()) {
    ui::showErrorAlert(tr("You can upload one image at a time"));
    return false;
  }
  if (!app->isReachable) {
    ui::showErrorAlert(tr("No internet connection."));
    return false;
  }
  return true;
}

bool SharingUploadRoad::isUploading() const {
  // Two stages count as busy: an uploader known to the application object, and a conversion, which
  // runs before there is an upload window at all.
  return AppDelegate::getAppDelegate()->uploader() != nullptr || converting_ != nullptr;
}

bool SharingUploadRoad::needsMp4Conversion(const QString &path) {
  static const QStringList movies{"mov", "m4v",  "avi", "mkv", "webm", "wmv", "flv",
                                  "mpg", "mpeg", "3gp", "ogv", "ts",   "m2ts"};
  // suffix() takes what follows the last dot, and the lower-casing makes the match independent of
  // case: "Clip.final.MOV" gives "mov" and is converted. "mp4" is not in the list, so such a file
  // goes straight to the window.
  return movies.contains(QFileInfo(path).suffix().toLower());
}

bool SharingUploadRoad::uploadFile(const QString &path, const UploadRequestInfo &info,
                                   QWidget *parent) {
  if (!passGates(parent))
    return false;
  if (needsMp4Conversion(path)) {
    // True here means only that the conversion was begun. Whether it worked is told later through
    // info.finished.
    convertThenUpload(path, info, parent);
    return true;
  }
  return openUploadWindow(path, info);
}

bool SharingUploadRoad::openUploadWindow(const QString &path, const UploadRequestInfo &info) {
  AppDelegate *app = AppDelegate::getAppDelegate();
  // The menu items go off before the window is asked for, so the failure branch below has to turn
  // them on again.
  app->enableMenuItems(false);
  auto *window = qobject_cast<UploadWindowController *>(app->showUploadWindow());
  if (!window) {
    app->enableMenuItems(true);
    ui::showErrorAlert(tr("The upload window could not be opened."));
    return false;
  }
  // The request must be set before start(): the window reads its path and data there, and ignores
  // setRequest() once it has left its idle phase.
  window->setRequest(path, info);
  window->start();
  return true;
}

void SharingUploadRoad::convertThenUpload(const QString &path, const UploadRequestInfo &info,
                                          QWidget *parent) {
  platform::media::ConvertRequest request;
  request.source = path;
  // The preset follows the movie the output was made from, else this one.
  const QUrl selected = info.request.source;
  request.preset =
      platform::media::videoPresetForFile(selected.isLocalFile() ? selected.toLocalFile() : path);
  // The default name ends in a count of seconds, so conversions begun in different seconds get
  // different names. At 978307300 seconds since the epoch it is "Korvel100".
  request.output.baseName =
      QStringLiteral("Korvel%1").arg(qint64(QDateTime::currentSecsSinceEpoch() - 978307200));
  request.output.extension = QStringLiteral("mp4");
  // A name in the request replaces the default. completeBaseName() cuts only the last suffix, so
  // "trip.day1.mov" becomes "trip.day1", and the extension set above is kept apart from it.
  if (!info.request.name.isEmpty())
    request.output.baseName = QFileInfo(info.request.name).completeBaseName();
  QPointer<QWidget> note = conversionNote(parent);
  // Both the note and this object may be gone when the conversion ends, so the callback tests
  // these guarded pointers before use. The request is captured by value because the caller's
  // references do not last that long.
  QPointer<SharingUploadRoad> self(this);
  converting_ = platform::media::MediaEngine::startConvertToMp4(
      request, [self, note, info, path](const platform::media::MediaResult &result) {
        // The rest touches widgets and converting_, so it is handed to the main thread with its
        // own copy of the result.
        platform::dispatchMain([self, note, info, path, result] {
          if (note)
            note->deleteLater();
          if (!self)
            return;
          // The job is let go before either outcome is handled. Otherwise isUploading() would
          // still report a conversion and the next upload would be refused.
          self->converting_.reset();
          if (!result.ok()) {
            qWarning("Export session failed: %s", qPrintable(result.error().message));
            ui::showErrorAlert(tr("The movie could not be converted to MPEG-4 for the upload: %1")
                                   .arg(result.error().message));
            if (info.finished)
              info.finished(false);
            return;
          }
          UploadRequestInfo converted = info;
          converted.data.clear(); // the converted file is read, not the original's bytes
          if (!converted.request.name.isEmpty())
            converted.request.name = QFileInfo(converted.request.name).completeBaseName() + ".mp4";
          // If no window opened, nothing else holds the callback, so the failure is reported here.
          // If one opened, reporting is left to the window.
          if (!self->openUploadWindow(result.value().path, converted) && info.finished)
            info.finished(false);
        });
      });
}

// ------------------------------------------------------------- start-up

void SharingUploadRoad::install() {
  // A function static outlives this call, so the pointer given to UploadRoad stays valid until the
  // program ends. Uninstalling removes the pointer but does not destroy the object.
  static SharingUploadRoad road;
  UploadRoad::install(&road);
  auto &hub = WindowHub::shared();
  hub.registerWindow(HubWindow::Upload, {[] { return new UploadWindowController; },
                                         [](QWidget *w, const QVariantMap &values) {
                                           auto *u = qobject_cast<UploadWindowController *>(w);
                                           // An empty map leaves the window's request untouched.
                                           // Filled values only set the request; the upload still
                                           // needs a call of start().
                                           if (!u || values.isEmpty())
                                             return;
                                           UploadRequestInfo info;
                                           info.data = values.value("imageData").toByteArray();
                                           info.request.tags = values.value("tags").toString();
                                           u->setRequest(values.value("path").toString(),
                                                         std::move(info));
                                         }});
  hub.registerWindow(HubWindow::GetLink,
                     {[] { return new GetLinkWindowController; },
                      [](QWidget *w, const QVariantMap &values) {
                        if (auto *g = qobject_cast<GetLinkWindowController *>(w))
                          g->fillTextViewsWithDictionary(values.value("dictionary").toMap());
                      }});
  hub.registerWindow(HubWindow::UploadConfirm,
                     {[] { return new UploadConfirmWindow; },
                      [](QWidget *w, const QVariantMap &values) {
                        if (auto *c = qobject_cast<UploadConfirmWindow *>(w))
                          c->SetInfoString(values.value("info").toString());
                      }});
}

void SharingUploadRoad::uninstall() {
  UploadRoad::install(nullptr);
  auto &hub = WindowHub::shared();
  hub.unregisterWindow(HubWindow::Upload);
  hub.unregisterWindow(HubWindow::GetLink);
  hub.unregisterWindow(HubWindow::UploadConfirm);
}
