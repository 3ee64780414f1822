/*
 * Runs an update check as a small state machine whose every change goes through set(), which emits
 * changed(). checkForUpdate() registers for the version notification and asks the service; the
 * answer arrives in checkForUpdateResponse(), which returns to Idle or goes on to startDownload().
 * The downloader then reports back through the delegate methods, which end in Downloaded or
 * Failed. From Failed, retryDownload() can start the same download again.
 */
#include "preferences/UpdateCheck.h"

#include "appcore/AppDelegate.h"
#include "platform/NotificationCenter.h"
#include "platform/Presenters.h"
#include "platform/Settings.h"
#include "service/KorvelServiceProvider.h"
#include "service/VersionAnswer.h"

#include "service/ServiceNames.h"
#include <QCoreApplication>

using platform::UserDefaults;

UpdateCheck::UpdateCheck(QObject *parent) : QObject(parent) {}

UpdateCheck::~UpdateCheck() {
  // The registered callback captures this, so it must not outlive the object.
  stopObserving();
}

void UpdateCheck::set(State state, const QString &status, bool spinning) {
  state_ = state;
  status_ = status;
  spinning_ = spinning;
  // Emitted after all three fields are stored, so a slot reading them sees one consistent state.
  Q_EMIT changed();
}

void UpdateCheck::stopObserving() {
  if (!observing_)
    return;
  observing_ = false;
  platform::NotificationCenter::defaultCenter().removeObserver(
      this, ServiceNames::kVersionUpdateResponse);
}

void UpdateCheck::checkForUpdate() {
  if (!AppDelegate::getAppDelegate()->isReachable) {
    platform::Presenters::AlertRequest r;
    r.message = QStringLiteral("No internet connection.");
    r.buttons = {QStringLiteral("Ok")};
    r.title = QStringLiteral("Korvel");
    platform::Presenters::beginAlert(r, [](int) {});
    return;
  }
  set(State::Checking, QStringLiteral("Checking for update."), true);
  // Registered before the request goes out, so the answer finds an observer. The flag keeps a
  // second check, started before the answer, from registering twice.
  if (!observing_) {
    observing_ = true;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, ServiceNames::kVersionUpdateResponse, [this](const platform::Notification &n) {
          // A notification without data stands for a failed check and is passed on as nullopt.
          checkForUpdateResponse(n.userInfo.isEmpty() ? std::nullopt
                                                      : std::optional<QVariantMap>(n.userInfo));
        });
  }
  korvelService()->checkForUpdateImplicit(false);
}

void UpdateCheck::upToDate() {
  set(State::Idle, QString(), false);
  Q_EMIT popoverRequested();
}

void UpdateCheck::checkForUpdateResponse(const std::optional<QVariantMap> &userInfo) {
  // One answer ends the observation; the next check registers again.
  stopObserving();
  const VersionAnswer answer =
      VersionAnswer::read(userInfo, QCoreApplication::applicationVersion());
  switch (answer.kind) {
  case VersionAnswer::Kind::Failed:
    // The check failed: sign in again silently when that can help.
    korvelService()->signInSilently();
    return couldNotCheck(QString());
  case VersionAnswer::Kind::NoVersion:
    // This one message is treated as having nothing newer to offer, so the user gets the popover
    // and no error text.
    if (answer.message == QLatin1String("App type Not Found."))
      return upToDate();
    return couldNotCheck(answer.message);
  case VersionAnswer::Kind::UpToDate:
  case VersionAnswer::Kind::Newer:
    break;
  }
  korvelService()->isImplicitUpdate = false;
  // Stored before the branch, so both an up-to-date and a newer answer are recorded.
  answer.store(UserDefaults::standard());
  if (answer.kind == VersionAnswer::Kind::UpToDate)
    return upToDate();
  // Must be set before startDownload(), which hands it to the downloader; downloadComplete() also
  // shows it.
  availableVersion_ = answer.version;
  startDownload(QUrl(answer.url));
}

void UpdateCheck::couldNotCheck(const QString &serviceMessage) {
  QString text = QStringLiteral("Korvel could not check for updates. Please try again later.");
  if (!serviceMessage.isEmpty())
    text += QLatin1Char('\n') + serviceMessage;
  set(State::Idle, text, false);
}

void UpdateCheck::startDownload(const QUrl &url) {
  // Kept for retryDownload(). The old path is cleared so that savedPath() never names an earlier
  // download while this one runs.
  lastUrl_ = url;
  savedPath_.clear();
  set(State::Downloading, QStringLiteral("Downloading update."), true);
  VersionDonwloadManager::initWithUrl_andDelegate(url, this, availableVersion_);
}

void UpdateCheck::retryDownload() {
  // startDownload() leaves the Failed state, so a second call during the new download does
  // nothing.
  if (canRetry())
    startDownload(lastUrl_);
}

void UpdateCheck::downloadCompletion(float percentage) {
  // Progress that arrives after the download has ended must not replace the final text. A value of
  // 42.4 shows as "Downloading... 42%".
  if (state_ == State::Downloading)
    set(State::Downloading, QString::asprintf("Downloading... %.0f%%", double(percentage)), true);
}

void UpdateCheck::downloadComplete(const QString &path) {
  VersionAnswer::downloadEnded(UserDefaults::standard());
  savedPath_ = path;
  set(State::Downloaded,
      QStringLiteral("Korvel %1 was downloaded to %2. Quit Korvel and install it to update.")
          .arg(availableVersion_, path),
      false);
}

void UpdateCheck::downloadFailed(const QString &error) {
  // A forced update that cannot be had must not keep the user from
  // capturing; the next check asks again.
  VersionAnswer::downloadEnded(UserDefaults::standard());
  set(State::Failed, QStringLiteral("The update could not be downloaded: %1").arg(error), false);
}

// The network went away while the service was being asked: the check ends
// and says so. A running download ends by itself.
void UpdateCheck::noInternetConnection() {
  // Limited to Checking, so the text of a running or finished download is kept.
  if (state_ == State::Checking)
    set(State::Idle, QStringLiteral("No internet connection."), false);
}
