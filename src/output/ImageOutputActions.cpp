/*
 * Turns the flattened canvas of an OutputContext into a file, a clipboard image, a printed page, a
 * mail attachment or an upload. The commands reach the editor through the context alone. Those
 * that upload meet in uploadImage, which passes the gates, writes a history PNG and hands its path
 * to the upload road. Saving and uploading finish in callbacks that may run after the command has
 * returned, so these check that the editor still exists.
 */
#include "output/ImageOutputActions.h"

#include "appcore/AppDelegate.h"
#include "output/NameTagRules.h"
#include "output/UploadRoad.h"
#include "output/image/ImagePrinter.h"
#include "output/mail/MailComposer.h"
#include "platform/Folders.h"
#include "platform/Presenters.h"
#include "service/KorvelServiceProvider.h"
#include "ui/ErrorAlert.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStandardPaths>

namespace ImageOutputActions {

namespace {

AppDelegate *app() {
  return AppDelegate::getAppDelegate();
}

} // namespace

bool isReachable() {
  return app()->isReachable;
}

void saveLocally(const OutputContext &context) {
  app()->dismissGalleryWindow();
  // The context's functions may be left empty, so each is tested before use; flattened(), error()
  // and saved() do this themselves.
  if (context.zoomToDefault)
    context.zoomToDefault();
  platform::Presenters::FilePanelRequest request;
  request.kind = platform::Presenters::FilePanelRequest::Kind::Save;
  request.title = QObject::tr("Save");
  request.directory = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  request.fileName = ImageFiles::defaultDocumentName() + QStringLiteral(".png");
  request.nameFilters = {QObject::tr("PNG image (*.png)"), QObject::tr("JPEG image (*.jpg *.jpeg)"),
                         QObject::tr("All files (*)")};
  request.defaultSuffix = QStringLiteral("png");
  request.targetPath = [](const QString &chosen, const QString &) {
    return ImageFiles::imageTargetPath(chosen);
  };
  request.parent = context.window;
  // A copy, because the panel may answer after the caller's context is gone.
  OutputContext held = context;
  platform::Presenters::beginFilePanel(request,
                                       [held](const platform::Presenters::FilePanelResult &r) {
                                         // A cancelled panel is no error. With the editor closed
                                         // there is no canvas left to flatten, so the answer is
                                         // dropped.
                                         if (!r.accepted || !held.editor)
                                           return;
                                         saveChosenFile(held, r.path());
                                       });
}

bool saveChosenFile(const OutputContext &context, const QString &chosenPath) {
  const ImageFiles::Written w = ImageFiles::saveImageAs(context.flattened(), chosenPath);
  if (!w.ok()) {
    context.error(QObject::tr("The capture was not saved. %1").arg(w.error));
    return false;
  }
  context.saved(true);
  return true;
}

void copyToClipboard(const OutputContext &context) {
  const QImage image = context.flattened();
  // A null image comes from a closed editor or an unset flatten, for example; returning here
  // leaves the clipboard's content as it was.
  if (image.isNull()) {
    context.error(QObject::tr("There is no capture to copy."));
    return;
  }
  QGuiApplication::clipboard()->setImage(image);
}

void print(const OutputContext &context) {
  const QImage image = context.flattened();
  if (image.isNull()) {
    context.error(QObject::tr("There is no capture to print."));
    return;
  }
  if (const QString error = ImagePrinter::print(image, context.window); !error.isEmpty())
    context.error(QObject::tr("Cannot print: %1").arg(error));
}

void emailAttachment(const OutputContext &context) {
  // The mail attaches a file by its path, so the capture goes into the history first; if that
  // fails, no mail is opened.
  const ImageFiles::Written w = ImageFiles::saveToHistory(context.flattened());
  if (!w.ok()) {
    context.error(QObject::tr("The capture could not be saved for the mail. %1").arg(w.error));
    return;
  }
  MailComposer::Message message;
  message.subject = MailComposer::subject();
  // Without a user name the body is made with an empty one.
  message.body = MailComposer::shareBody(
      KorvelServiceProvider::sharedInstance()->GetUserName().value_or(QString()));
  message.attachments = {w.path};
  QString error;
  if (!MailComposer::compose(message, &error)) {
    context.error(error);
    return;
  }
  context.saved(true);
}

bool uploadImage(const OutputContext &context, const QString &name, const QString &tags,
                 bool sendLinkByEmail) {
  OutputUploadRoad &road = UploadRoad::get();
  // The gates come first, so a refusal leaves the zoom alone and writes no history file.
  if (!road.passGates(context.window))
    return false;
  if (context.zoomToDefault)
    context.zoomToDefault();
  const QImage image = context.flattened();
  // Every history file is named by the date text; a name the user chose is
  // the name the file is stored under on the service.
  const ImageFiles::Written w = ImageFiles::saveToHistory(image);
  if (!w.ok()) {
    context.error(QObject::tr("The capture could not be saved for the upload. %1").arg(w.error));
    return false;
  }
  UploadRequestInfo info;
  info.request.tags = tags;
  if (const QString base = ImageFiles::safeBaseName(name); !base.isEmpty())
    info.request.name = base + QStringLiteral(".png");
  info.request.sendLink = sendLinkByEmail;
  // The result arrives later, so the callback keeps its own copies of what it needs. After a
  // failed upload the saved flag is not touched.
  QPointer<QObject> editor = context.editor;
  auto setSaved = context.setSaved;
  info.finished = [editor, setSaved](bool uploaded) {
    if (uploaded && editor && setSaved)
      setSaved(true);
  };
  // Read before the upload starts, so nothing uploadFile does can change the answer used below.
  const bool fullScreen = context.isFullScreen && context.isFullScreen();
  if (!road.uploadFile(w.path, info, context.window))
    return false;
  // The window stays in view when the application has no uploader. It is a QPointer and is tested
  // after uploadFile, in case it was destroyed meanwhile.
  if (context.window && !fullScreen && app()->uploader())
    context.window->hide();
  return true;
}

void quickShare(const OutputContext &context) {
  app()->dismissGalleryWindow();
  if (!isReachable()) {
    ui::showErrorAlert(NameTagRules::noInternetMessage());
    return;
  }
  uploadImage(context, QString(), QString(), false);
}

void sendLink(const OutputContext &context) {
  app()->dismissGalleryWindow();
  if (!isReachable()) {
    ui::showErrorAlert(NameTagRules::noInternetMessage());
    return;
  }
  uploadImage(context, QString(), QString(), true);
}

QString shareWithNameAndTags(const OutputContext &context, const QString &name,
                             const QString &tags) {
  // Checked before uploadImage, so nothing is flattened or written for a name or tag that is
  // refused.
  if (const auto problem = NameTagRules::check(isReachable(), name, tags)) {
    ui::showErrorAlert(*problem);
    return *problem;
  }
  uploadImage(context, name, tags, false);
  return {};
}

void clearAllAnnotations(const OutputContext &context) {
  if (context.clearAll)
    context.clearAll();
}

} // namespace ImageOutputActions
