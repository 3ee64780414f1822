// The request queue, the general failure handling, the silent sign-in and
// the login flow.
#include "service/KorvelServiceProvider.h"

#include "platform/http/TransportError.h"
#include "service/ServiceLog.h"
#include "service/ServiceNames.h"
#include "service/ServiceSettings.h"
#include "service/UserManger.h"
#include "service/requests/FileServices.h"
#include "service/requests/SignInServices.h"

namespace {

using namespace ServiceNames;

// The provider answers the login requests' delegate calls through these.
class LoginDelegate : public RequestResponseDelegate {
public:
  void recievedResponseForRequest_andDictionary(const QString &name,
                                                const QVariantMap &d) override {
    KorvelServiceProvider::sharedInstance()->recievedResponseForRequest_andDictionary(name, d);
  }
};
// The second login step reports success and failure through two separate callbacks, while
// LoginDelegate gets a single callback and a result name that tells them apart.
class PostLoginDelegate : public PostLoginServiceDelegate {
public:
  void GotPostLoginResponse(const QVariantMap &d) override {
    KorvelServiceProvider::sharedInstance()->GotPostLoginResponse(d);
  }
  void GotPostLoginResponseWithError(const QVariantMap &d) override {
    KorvelServiceProvider::sharedInstance()->GotPostLoginResponseWithError(d);
  }
};
// Requests are handed the addresses of these objects, which must therefore outlive them; at
// namespace scope they last until the process ends. They hold no state, so one of each serves all
// logins.
LoginDelegate gLoginDelegate;
PostLoginDelegate gPostLoginDelegate;

void postToWindows(const QString &name, const QVariantMap &info = {}) {
  platform::NotificationCenter::defaultCenter().post(name, nullptr, info);
}

// A null service, a missing description or a description without a type gives None, which has no
// rollback case of its own and which HandleError treats as a non-login request.
ServiceType serviceTypeOf(const JSONServiceBase *service) {
  return service && service->JSONRequestParam ? service->JSONRequestParam->getServiceType()
                                              : ServiceType::None;
}

// The result goes to the login window as "transient". 202 counts because messageForErrorCode
// treats it as no internet; a 503 counts through the 500 to 599 range.
bool isTransient(int code) {
  using namespace platform::http::TransportCode;
  return code == 202 || code == TimedOut || code == NotConnectedToInternet ||
         code == CannotConnectToHost || code == NetworkConnectionLost || code == CannotFindHost ||
         (code >= 500 && code <= 599);
}

// The notification that tells the waiting windows a request ended in failure.
std::pair<QString, QVariantMap> rollbackNotification(JSONServiceBase *service, int code,
                                                     const QString &message, bool implicitUpdate) {
  const ServiceType type = serviceTypeOf(service);
  // Tested before the type, so 202 gives kNoInternet whatever the request was, even for a null
  // service.
  if (code == 202)
    return {kNoInternet, {{"success", false}}};
  switch (type) {
  case ServiceType::LegacyLogin:
    return {kLoginResponse, {{"success", false}}};
  case ServiceType::SignUp:
    return {kSignUpResponse, {{"success", false}}};
  case ServiceType::Login:
  case ServiceType::PostLogin:
    // No "message": the failure handling shows its own alert, and the login
    // window shows a "message" it receives, so the user would see it twice.
    return {kZCLoginResponse,
            {{"success", false}, {"code", code}, {"transient", isTransient(code)}}};
  case ServiceType::TeamColleagues:
    return {kTeamColleaguesResponse, {{"success", false}}};
  case ServiceType::UpdatePost:
    return {kUpdatePostConfirmation, {{"success", false}}};
  case ServiceType::ResetPassword:
    return {kResetPasswordResponse, {{"success", false}}};
  case ServiceType::ForgotPassword:
    return {kForgotPasswordResponse, {{"success", false}}};
  case ServiceType::VersionCheck:
    return {implicitUpdate ? kImplicitVersionUpdateResponse : kVersionUpdateResponse, {}};
  case ServiceType::DomainLookup:
  case ServiceType::ChangePassword:
    return {kNoInternet, {{"success", false}}};
  // Several requests share this type, so the class of the service picks the notification. The
  // service cannot be null here, because a null one has type None. A failed deletion carries its
  // upload id and index path to tell the receiver which file is still there.
  case ServiceType::FileData:
    if (auto *del = qobject_cast<DeleteUploadService *>(service))
      return {kFileDeleted,
              {{"success", false},
               {"UploadID", del->uploadId},
               {"IndexPath", del->indexPath},
               {"message", message},
               {"error_code", code}}};
    if (qobject_cast<UserDataService *>(service))
      return {kUserStorageUpdated,
              {{"success", false}, {"message", message}, {"error_code", code}}};
    return {kFileListUpdated, {{"success", false}, {"message", message}, {"error_code", code}}};
  case ServiceType::Tags:
    return {kFileTagsUpdateError, {{"success", false}, {"message", message}, {"error_code", code}}};
  case ServiceType::Rename:
    return {kFileNameUpdateError, {{"success", false}, {"message", message}, {"error_code", code}}};
  // An empty name means that no window waits for this type; callers must test for it before
  // posting.
  default:
    return {};
  }
}

} // namespace

// ------------------------------------------------------------------- queue

qint32 KorvelServiceProvider::GetCurrentTransactionID() {
  // Ids run 1..999, then 0; an id still held by a waiting request is skipped.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // 998 gives 999 and 999 gives 0, so 1000 attempts visit each id once. If all are taken, the
    // loop ends on a used id, which AddServiceToQueue_Service then refuses.
    iTransactionId = iTransactionId <= 998 ? iTransactionId + 1 : 0;
    if (!iServiceQueue.contains(iTransactionId))
      return iTransactionId;
  }
  return iTransactionId;
}

// Keeps two containers in step: iServiceQueue finds a request by its id and iQueueOrder remembers
// the order of arrival. Adding the same service again under its id changes nothing.
void KorvelServiceProvider::AddServiceToQueue_Service(qint32 id, JSONServiceBase *service) {
  if (JSONServiceBase *old = iServiceQueue.value(id)) {
    if (old == service)
      return;
    // Never replace a waiting request: its id was handed out twice.
    ServiceLog::write(1, QStringLiteral("Transaction id %1 already in use").arg(id));
    return;
  }
  iServiceQueue.insert(id, service);
  iQueueOrder.append(id);
}

JSONServiceBase *KorvelServiceProvider::GetService(qint32 id) const {
  return iServiceQueue.value(id);
}

void KorvelServiceProvider::RemoveService(qint32 id) {
  // take() gives null for an id that is already gone, so a second removal does not touch the
  // service again.
  if (JSONServiceBase *service = iServiceQueue.take(id)) {
    iQueueOrder.removeAll(id);
    // The running slot is cleared before the cancel, so iCurrentService does not keep pointing at
    // a service about to be deleted.
    if (service == iCurrentService)
      iCurrentService = nullptr;
    service->CancelConnection();
    // Deletion waits for the event loop, because this can run inside a callback that the service
    // itself is making; deleting it at once would destroy the object under its own running code.
    service->deleteLater();
  }
  NetworkActivityStopped();
}

// Runs one request at a time, in order of arrival. The head stays in the queue while it runs and
// leaves through RemoveService, so its id stays reserved and isQueued still finds it when the
// answer comes.
void KorvelServiceProvider::ProcessNextService() {
  if (iCurrentService || iQueueOrder.isEmpty())
    return;
  const qint32 id = iQueueOrder.first();
  // Set before request(), so that a nested call to this method sees the slot taken and starts
  // nothing.
  iCurrentService = iServiceQueue.value(id);
  JSONServiceBase *service = iCurrentService;
  service->request();
  NetworkActivityStarted();
}

// Picks an id, writes it into the description, attaches the means to run the request again, and
// starts it if nothing else is running. The id must be in the description before the service is
// queued, since isQueued and finish look the service up by it.
void KorvelServiceProvider::enqueue(JSONServiceBase *service, JSONRequest description,
                                    std::function<void()> retry) {
  const qint32 id = GetCurrentTransactionID();
  description.addTransactionId(id);
  service->JSONRequestParam = std::move(description);
  service->retryStarter = std::move(retry);
  // The mark applies to one request: reading it also resets it, so the request after this one
  // counts as a first try.
  service->isRetry = std::exchange(iNextIsRetry, false);
  AddServiceToQueue_Service(id, service);
  ProcessNextService();
}

// Tells a live request from one that was already removed. The pointers are compared because the id
// alone proves little: ids are reused, and a description without one reads as 0, which is also a
// valid id.
bool KorvelServiceProvider::isQueued(JSONServiceBase *service) const {
  if (!service || !service->JSONRequestParam)
    return false;
  return iServiceQueue.value(service->JSONRequestParam->getTransactionId()) == service;
}

// Closes a request and lets the queue move on. Null or an already removed service is accepted, so
// a late answer still leads to ProcessNextService.
void KorvelServiceProvider::finish(JSONServiceBase *service) {
  if (isQueued(service))
    RemoveService(service->JSONRequestParam->getTransactionId());
  // RemoveService has already done this for a queued service; the check covers a current one that
  // is no longer in the map, which would otherwise block the queue.
  if (iCurrentService == service)
    iCurrentService = nullptr;
  ProcessNextService();
}

// ----------------------------------------------------------- error handling

QString KorvelServiceProvider::generalErrorMessage() {
  return QStringLiteral("Unable to connect to server. Please try again. If the error continues to "
                        "happen, please drop a line at ") +
         ServiceSettings::supportEmail();
}

// HandleError answers these codes with a silent sign-in, and messageForErrorCode gives them an
// empty text.
bool KorvelServiceProvider::isReloginCode(int code) {
  return code == 401 || code == -1012 || code == -1013 || code == -6000;
}

// An empty result tells HandleError to show no alert. For 1000 the text comes from the failure
// itself, so an empty note there also means no alert.
QString KorvelServiceProvider::messageForErrorCode(int code, const QString &errorNote) {
  switch (code) {
  case 202:
  case -1009:
    return QStringLiteral("No internet Connection.");
  case -1003:
    return QStringLiteral("A server with the specified hostname could not be found.");
  case 500:
    return generalErrorMessage();
  case 1000:
    return errorNote;
  default:
    return isReloginCode(code) ? QString() : generalErrorMessage();
  }
}

void KorvelServiceProvider::ShowError(const QString &text) {
  if (hooks.showAlert)
    hooks.showAlert(text);
}

// Without its own hook the text is shown as an alert; with neither hook set it is dropped.
void KorvelServiceProvider::ShowInformation(const QString &text) {
  if (hooks.showInformation)
    hooks.showInformation(text);
  else
    ShowError(text);
}

// Tells the waiting windows about the failure and takes the request out of the queue. A service
// that is no longer queued posts nothing, so windows are not told twice, except for 202, which is
// posted regardless.
void KorvelServiceProvider::disposeService_RollbackData(JSONServiceBase *service,
                                                        const QVariantMap &failure) {
  const int code = failure.value("error_code").toInt();
  const bool queued = isQueued(service);
  if (code == 202 || queued) {
    const auto [name, info] = rollbackNotification(
        service, code, messageForErrorCode(code, failure.value("error_note").toString()),
        isImplicitUpdate);
    if (!name.isEmpty())
      postToWindows(name, info);
  }
  // Removal comes after the notification, which is built from the service's type, class and
  // fields.
  if (queued)
    RemoveService(service->JSONRequestParam->getTransactionId());
}

// Common end of failed requests; the failure names its service under "self". A lost session leads
// to a silent sign-in and a rerun, anything else to a rollback, the next request and an alert.
void KorvelServiceProvider::HandleError(const QVariantMap &failure) {
  JSONServiceBase *service = JSONServiceBase::fromSelf(failure.value("self"));
  const int code = failure.value("error_code").toInt();
  const ServiceType type = serviceTypeOf(service);
  const bool loginRequest = type == ServiceType::Login || type == ServiceType::PostLogin;

  // Login requests are kept out: a refused password would otherwise start another sign-in with the
  // same password, without end.
  if (isReloginCode(code) && !loginRequest && service && isQueued(service)) {
    // The session ran out: sign in again once, then run the request again.
    retryAfterSilentSignIn(service);
    NetworkActivityStopped();
    finish(service);
    return;
  }

  QString message = messageForErrorCode(code, failure.value("error_note").toString());
  // messageForErrorCode gives an empty text for these codes, which would leave a failed sign-in
  // without an alert.
  if (loginRequest && isReloginCode(code))
    message = QStringLiteral("Korvel could not sign you in with the saved password. Please sign in "
                             "again.");
  QVariantMap rollbackFailure = failure;
  disposeService_RollbackData(service, rollbackFailure);
  NetworkActivityStopped();
  if (iCurrentService == service)
    iCurrentService = nullptr;
  ProcessNextService();

  // Releases the requests that wait for the sign-in, so they post their own failures. With no
  // silent sign-in pending the call does nothing.
  if (loginRequest)
    endSilentSignIn(false, QString()); // the silent sign-in itself failed
  // A relogin code from a request that is no longer queued arrives here with an empty message and
  // stays quiet.
  if (!message.isEmpty() && hooks.showErrorAlert)
    hooks.showErrorAlert(message);
}

// Allows one rerun per request. The failure notification is prepared now and posted later, and
// only if the sign-in or the rerun is ruled out.
void KorvelServiceProvider::retryAfterSilentSignIn(JSONServiceBase *failed) {
  const QString expired = QStringLiteral("Your session has expired. Please sign in again.");
  const auto [name, info] = rollbackNotification(failed, 401, expired, isImplicitUpdate);
  // Holds copies, because the failed service is deleted long before the sign-in answers.
  auto notifyFailure = [name = name, info = info] {
    if (!name.isEmpty())
      postToWindows(name, info);
  };
  // Login requests have no starter, and a rerun is marked isRetry. A marked request that gets 401
  // again ends here with the alert, which stops a loop of sign-ins and reruns.
  if (!failed->retryStarter || failed->isRetry) {
    // Already run again after a sign-in: this failure ends here.
    notifyFailure();
    if (hooks.showErrorAlert)
      hooks.showErrorAlert(expired);
    return;
  }
  const SilentSignIn start =
      signInSilently([retry = failed->retryStarter, notifyFailure](bool signedIn, const QString &) {
        if (signedIn)
          retry();
        else
          notifyFailure();
      });
  // In these cases signInSilently has not kept the callback, so the failure must be posted here;
  // after Started the callback posts it. Either way it goes out at most once.
  if (start != SilentSignIn::Started)
    notifyFailure(); // nothing to sign in with: the failure ends silently
}

// Signs in with the known user and password, without a window. Started means that the callback was
// kept and runs when the sign-in ends; with any other result it is dropped and the caller must act
// itself.
SilentSignIn KorvelServiceProvider::signInSilently(SilentSignInDone done) {
  // One sign-in serves all who ask: if three requests fail with 401, the first starts a login and
  // the other two only add their callbacks.
  if (iSilentLoginPending) {
    if (done)
      iAfterSilentSignIn.append(std::move(done));
    return SilentSignIn::Started;
  }
  if (hooks.isReachable && !hooks.isReachable())
    return SilentSignIn::NoNetwork;
  if (GetServerURL().value_or(QString()).isEmpty())
    return SilentSignIn::NoServer;
  const QString user = GetUserID().value_or(QString());
  if (user.isEmpty())
    return SilentSignIn::NoUser;
  // The password of this session goes before the stored one, which is read only if the first is
  // empty.
  QString password = iSessionPassword;
  if (password.isEmpty())
    password = GetStoredPassword().value_or(QString());
  const QString encrypted = password.isEmpty() ? QString() : EncryptPasswordForLogin(password);
  // Covers both a missing password and an encryption that gave nothing. The login call returns
  // without queuing anything on an empty user or password, which would leave the pending flag set
  // with no answer to clear it.
  if (encrypted.isEmpty())
    return SilentSignIn::NoPassword;
  // Flag and callback are set before the login is queued, since it may start at once and
  // endSilentSignIn ignores an outcome that arrives while the flag is false.
  iSilentLoginPending = true;
  if (done)
    iAfterSilentSignIn.append(std::move(done));
  ZCLogin_Password_deviceToken_deviceUDID_implicitLogin(user, encrypted, QString(), QString(),
                                                        true);
  return SilentSignIn::Started;
}

// Clearing the flag first makes a second call harmless and lets a callback start a new silent
// sign-in.
void KorvelServiceProvider::endSilentSignIn(bool signedIn, const QString &message) {
  if (!std::exchange(iSilentLoginPending, false))
    return;
  // The list is moved out before the callbacks run; one that adds a new waiter would otherwise
  // change the list during the loop.
  const auto waiting = std::exchange(iAfterSilentSignIn, {});
  for (const SilentSignInDone &done : waiting)
    done(signedIn, message);
}

void KorvelServiceProvider::RemoveAllQueuedServices() {
  // Works on a copy of the ids, because disposeService_RollbackData removes entries from the map.
  // Each id is looked up again, as a window told of one failure may have removed another request.
  const auto ids = iServiceQueue.keys();
  for (qint32 id : ids)
    if (JSONServiceBase *service = iServiceQueue.value(id)) {
      service->CancelConnection();
      disposeService_RollbackData(service, service->GetErrorDictionry());
    }
  NetworkActivityStopped();
  iCurrentService = nullptr;
}

// The constant view keeps Qt from detaching, that is copying, a shared container just to iterate
// over it.
void KorvelServiceProvider::MarkOngoingServicesAsBackground() {
  for (JSONServiceBase *service : std::as_const(iServiceQueue))
    service->wasMovedToBackground = true;
}

// ------------------------------------------------------------------- login

void KorvelServiceProvider::ZCLogin_Password_deviceToken_deviceUDID_implicitLogin(
    const QString &userId, const QString &encryptedPassword, const QString &deviceToken,
    const QString &deviceUDID, bool implicitLogin) {
  if (userId.isEmpty() || encryptedPassword.isEmpty())
    return;
  JSONRequest description = JSONRequestBuilder::CreateLoginRequest();
  description.addServiceType(ServiceType::Login);
  isImplicitLogin = implicitLogin;
  auto *service = new ZCLoginService(userId, encryptedPassword, deviceToken, deviceUDID,
                                     implicitLogin, &gLoginDelegate);
  // The empty starter means that a failed login is not run again by retryAfterSilentSignIn.
  enqueue(service, std::move(description), {});
}

// Both outcomes of the first login step arrive here, told apart by name; other names are ignored.
void KorvelServiceProvider::recievedResponseForRequest_andDictionary(const QString &name,
                                                                     const QVariantMap &dict) {
  if (name == QLatin1String(kZCLoginResult.success))
    GotZCLoginResponse(dict);
  else if (name == QLatin1String(kZCLoginResult.failure))
    GotZCLoginResponseWithError(dict);
}

// Serves refusals in both login steps. The windows hear first, then the requests waiting for a
// silent sign-in.
void KorvelServiceProvider::postLoginFailed(const QVariantMap &info) {
  postToWindows(kZCLoginResponse, info);
  endSilentSignIn(false, info.value("message").toString());
}

// First login step: stores the session and the account, then queues the second step. Success is
// not announced here, since the server can still refuse in GotPostLoginResponse.
void KorvelServiceProvider::GotZCLoginResponse(const QVariantMap &dict) {
  JSONServiceBase *service = JSONServiceBase::fromSelf(dict.value("self"));
  // An answer for a request that was removed meanwhile must not open a session; it only lets the
  // queue move on through finish.
  if (isQueued(service)) {
    const auto isNull = [](const QVariant &v) { return !v.isValid() || v.isNull(); };
    if (dict.contains("user")) {
      const QVariantMap user = dict.value("user").toMap();
      const QVariant token = user.value("_token");
      if (isNull(token) || token.toString().isEmpty()) {
        // Without a token there is no session: the sign-in failed.
        postLoginFailed({{"success", false},
                         {"message", QStringLiteral("The server did not start a session. Please "
                                                    "try again.")},
                         {"error_code", 303}});
      } else {
        SetZelcorSessionID(token.toString());
        if (!isNull(user.value("id")))
          SetZelcorUserTesselID(user.value("id"));
        // Anything but "N" counts as a first login, a missing value included.
        SetFirstTimeLogin(user.value("is_first_login").toString() != QLatin1String("N"));
        const QString name = user.value("name").toString();
        const QString email = user.value("email").toString();
        // Empty values are skipped here and below, so an incomplete answer keeps the name, email
        // and photo known so far.
        if (!name.isEmpty())
          SetUserName(name);
        if (!email.isEmpty())
          SetUserID(email);
        if (hooks.crashReporterUser && (!name.isEmpty() || !email.isEmpty()))
          hooks.crashReporterUser(name, email);
        const QString photo = user.value("photo").toString();
        if (!photo.isEmpty())
          SetUserPhoto(photo);
        UserManger::sharedInstance()->setUserinfo(user);
        // Queued while the login still holds the running slot, so it cannot start before the
        // finish below.
        DoPostLogin_WithTwoFactor(true, false);
      }
    } else if (dict.contains("error")) {
      const QVariantMap error = dict.value("error").toMap();
      QVariantMap info{{"success", false}};
      if (error.contains("message")) {
        info.insert("message", error.value("message"));
        if (error.contains("error_code"))
          info.insert("error_code", error.value("error_code"));
      }
      postLoginFailed(info);
    } else {
      postLoginFailed(
          {{"success", false}, {"message", QStringLiteral("The server refused the sign-in.")}});
    }
  }
  finish(service);
}

// HandleError rolls this back as kZCLoginResponse and ends a pending silent sign-in, so no extra
// post is needed.
void KorvelServiceProvider::GotZCLoginResponseWithError(const QVariantMap &dict) {
  HandleError(dict);
}

void KorvelServiceProvider::DoPostLogin_WithTwoFactor(bool implicitLogin, bool twoFactor) {
  JSONRequest description = JSONRequestBuilder::CreateLoginRequest();
  description.addServiceType(ServiceType::PostLogin);
  auto *service = new PostLoginService(implicitLogin, twoFactor, &gPostLoginDelegate);
  enqueue(service, std::move(description), {});
}

// Second login step, which decides whether the sign-in counts. Windows and waiting requests learn
// of success here and not earlier.
void KorvelServiceProvider::GotPostLoginResponse(const QVariantMap &dict) {
  JSONServiceBase *service = JSONServiceBase::fromSelf(dict.value("self"));
  if (isQueued(service)) {
    // A missing "success" is read as true, so an answer without "error" and "success" completes
    // the sign-in.
    if (dict.contains("error") || !dict.value("success", true).toBool()) {
      // The server refused to complete the sign-in: no session.
      SetZelcorSessionID(std::nullopt);
      const QVariantMap error = dict.value("error").toMap();
      QVariantMap info{{"success", false}};
      info.insert("message", error.value("message").toString().isEmpty()
                                 ? QStringLiteral("The sign-in could not be completed.")
                                 : error.value("message").toString());
      if (error.contains("error_code"))
        info.insert("error_code", error.value("error_code"));
      postLoginFailed(info);
    } else {
      getUserPromotData();
      getFileList();
      postToWindows(kZCLoginResponse, {{"success", true}});
      // Reruns requests that failed on the old session, so it must follow the completed sign-in.
      // What they queue waits until finish below frees the slot.
      endSilentSignIn(true, QString());
    }
  }
  finish(service);
}

void KorvelServiceProvider::GotPostLoginResponseWithError(const QVariantMap &dict) {
  HandleError(dict); // ends a silent sign-in too
}
