#pragma once

#include "platform/NotificationCenter.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

class JSONServiceBase;
class JSONRequest;

// Whether a silent sign-in was started, and why not.
enum class SilentSignIn {
  Started,    // sent, or the one already running answers this caller too
  NoNetwork,  // the network is unreachable
  NoServer,   // no saved server
  NoUser,     // no saved user id
  NoPassword, // neither this run's sign-in nor the keyring has a password
};

// What the hosted-service client needs of the layers above it (application
// object, file manager, alerts). The application registers them at start-up;
// each has a harmless default.
struct ServiceHooks {
  std::function<bool()> isReachable;                   // default: reachable
  std::function<void(const QString &)> showErrorAlert; // the error alert
  std::function<void(const QString &)> showAlert;      // the application's alert
  // The application's alert for a success ("sent", "changed"): the
  // information icon instead of the error one. Default: showAlert.
  std::function<void(const QString &)> showInformation;
  std::function<void()> logoutUser;
  std::function<void()> showLoginWindow;
  std::function<void()> dismissForgotPasswordWindow;
  std::function<void(qint64)> fileManagerSetTotalCount;
  std::function<void(const QVariantList &)> fileManagerProcessFiles;
  std::function<void()> fileManagerRemoveAllData;
  // Which request the file-list page that follows answers: its type filter
  // ("4,6", "4", "6", "-1" or the other files' filter) and page number.
  // Told before fileManagerSetTotalCount.
  std::function<void(const QString &filter, qint64 page)> fileManagerPageAnswered;
  std::function<void(const QString &name, const QString &email)> crashReporterUser;
  std::function<QString()> appVersion; // default: the application's version
};

// The single session and account manager of the hosted service: the values it
// keeps between launches, the request queue with its error handling and
// silent re-login, and one starter and result handler per server operation.
class KorvelServiceProvider : public QObject {
  Q_OBJECT
public:
  static KorvelServiceProvider *sharedInstance();

  ServiceHooks hooks;

  // ---- Account values (user defaults) ----
  std::optional<QString> GetServerURL() const;
  void SetServerURL(const std::optional<QString> &domain);
  std::optional<QString> GetZelcorSessionID() const;
  void SetZelcorSessionID(const std::optional<QString> &token);
  QVariant GetZelcorUserTesselID() const;
  void SetZelcorUserTesselID(const QVariant &id);
  std::optional<QString> GetUserID() const;
  void SetUserID(const std::optional<QString> &email);
  std::optional<QString> GetUserName() const;
  void SetUserName(const std::optional<QString> &name);
  std::optional<QString> getUserPhoto() const;
  void SetUserPhoto(const std::optional<QString> &photo);
  bool getFirstTimeLogin() const;
  void SetFirstTimeLogin(bool first);
  bool GetManualLogoutStatus() const;
  void SetManualLogoutStatus(bool manual);
  std::optional<QString> GetAuthenticationToken() const;
  void SetAuthenticationToken(const std::optional<QString> &token);
  std::optional<QString> GetUserEmail() const;
  void SetUserEmail(const std::optional<QString> &email);
  void SetIsChangePassword(bool change);
  std::optional<QString> GetZelcorServerURL() const;
  void SetZelcorServerURL(const std::optional<QString> &url);
  std::optional<QString> GetZelcorUserID() const;
  void SetZelcorUserID(const std::optional<QString> &id);
  // The second password slot is never filled; reading it answers nothing.
  std::optional<QString> GetZelcorPassword() const;
  void SetZelcorPassword(const std::optional<QString> &password);

  QString GetSessionCookie();

  // ---- App cache ("_setting_dict") ----
  QVariantMap &GetAppCache() { return iHashDictionary; }
  QString GetObjectFromAppCacheForKey(const QString &key) const;
  void UpdateOrAddStringElementToAppCache_withKey(const QString &value, const QString &key);
  void SaveStore();
  void LoadStore();
  void RemoveStore();
  // Against a local stand-in that moved to another port since the domain was
  // saved (KORVEL_SERVICE_BASE_URL), the saved domain follows it.
  void followLocalService();

  // ---- Stored account password (kept in the desktop keyring) ----
  // The plain password, or nothing. A copy left in the app cache by an older
  // version is moved into the keyring (and removed from the defaults) here.
  std::optional<QString> GetStoredPassword();
  // nullopt removes it. Answers false when the keyring refused.
  bool SetStoredPassword(const std::optional<QString> &password);
  // The password in the encrypted form the login request carries.
  static QString EncryptPasswordForLogin(const QString &password);

  // ---- Silent sign-in ----
  // The password of the sign-in made in this run, kept in memory only (so a
  // silent sign-in works with "remember me" off); the logout drops it.
  QString GetSessionPassword() const { return iSessionPassword; }
  void SetSessionPassword(const QString &password) { iSessionPassword = password; }
  // Signs in again with the saved account, without asking the user, when
  // the network is reachable and a server, a user id and a password (this
  // run's, else the keyring's) are saved. One at a time: a call while one
  // runs waits for it. When Started, done runs once it has ended: signedIn
  // false with the service's message (possibly empty) when it failed.
  using SilentSignInDone = std::function<void(bool signedIn, const QString &message)>;
  SilentSignIn signInSilently(SilentSignInDone done = {});
  bool isSilentSignInPending() const { return iSilentLoginPending; }

  // ---- Settings dictionary ("Prefrence_Settings") ----
  QVariantMap GetPrefrenceSettings();
  void SetPrefrenceSettings(const std::optional<QVariantMap> &settings);
  QVariantMap SetDefaultPrefrenceSettings();

  // ---- Device and folders ----
  QString GetDeviceUDID();
  void SetDeviceUDID(const std::optional<QString> &udid);
  static QString GetMachineIdentifier(); // hashed /etc/machine-id
  QString GetDefaultDownloadPath();
  bool InitilizeCacheData() { return true; }

  bool isImplicitLogin = false;
  bool isImplicitUpdate = false;
  QString iServerURL;

  // Notification helpers of the provider.
  void registerNotification_withSelector(const QString &name,
                                         std::function<void(const platform::Notification &)> fn);
  static QVariant valueFromQXNotification(const platform::Notification &n);

  // ---- Request queue ----
  qint32 GetCurrentTransactionID();
  void AddServiceToQueue_Service(qint32 id, JSONServiceBase *service);
  JSONServiceBase *GetService(qint32 id) const;
  void RemoveService(qint32 id);
  void ProcessNextService();
  void NetworkActivityStarted() {}
  void NetworkActivityStopped() {}
  void HandleError(const QVariantMap &failure);
  void disposeService_RollbackData(JSONServiceBase *service, const QVariantMap &failure);
  void ShowError(const QString &text);
  void ShowInformation(const QString &text); // a success told to the user
  void ShowToastError(const QString &) {}
  void RemoveAllQueuedServices();
  void MarkOngoingServicesAsBackground();
  int NoIfCallsInProgress() const { return int(iServiceQueue.size()); }
  int ShouldNetworkActivityStop() const { return int(iServiceQueue.size()); }
  JSONServiceBase *currentService() const { return iCurrentService; }
  static QString generalErrorMessage();
  // The alert text of a failure code (empty: no alert).
  static QString messageForErrorCode(int code, const QString &errorNote);
  static bool isReloginCode(int code);

  // ---- Login ----
  void ZCLogin_Password_deviceToken_deviceUDID_implicitLogin(const QString &userId,
                                                             const QString &encryptedPassword,
                                                             const QString &deviceToken,
                                                             const QString &deviceUDID,
                                                             bool implicitLogin);
  void recievedResponseForRequest_andDictionary(const QString &name, const QVariantMap &dict);
  void GotZCLoginResponse(const QVariantMap &dict);
  void GotZCLoginResponseWithError(const QVariantMap &dict);
  void DoPostLogin_WithTwoFactor(bool implicitLogin, bool twoFactor);
  void GotPostLoginResponse(const QVariantMap &dict);
  void GotPostLoginResponseWithError(const QVariantMap &dict);

  // ---- Operation starters ----
  void SignUpWithEmailAndDomain_domain_andName(const QString &email, const QString &domain,
                                               const QString &name);
  void SignUp(const QString &email);
  void changePasswordWithNewPassword_andOldPassword(const QString &newPassword,
                                                    const QString &oldPassword);
  void getFileList();
  void getFileListWithDocType_AndPageIndex_isAscending(int docType, qint64 page, bool ascending);
  void deleteUploadWithId_andIndexPath(const QString &uploadId, const QVariant &indexPath);
  void updateTagsWithId_andTags(const QString &fileId, const QString &tags);
  void updateFilenameWithId_andName(const QString &fileId, const QString &name);
  void getDomainWithEmail(const QString &email);
  void ForgotPassword_andIteration(const QString &email, int iteration);
  void checkForUpdateImplicit(bool implicit);
  void getUserPromotData();

  static bool checkErrorCodeSuspendAccount(const QVariant &code);
  void SignupCompleted_Notification(bool flag, const QVariantMap &dict);
  void changePasswordComplete(const QVariantMap &dict);
  void getDomainComplete(const QVariantMap &dict);

private:
  KorvelServiceProvider();
  ~KorvelServiceProvider() override;
  // The process-wide instance, made by sharedInstance(). Tests drop it (and
  // its queue) through their own accessor so the next call starts afresh.
  static KorvelServiceProvider *&sharedSlot();
  friend struct KorvelServiceProviderTestAccess;

  // Result handlers (observers of the request classes' notifications).
  void GotSignUpResponse(const QVariantMap &v);
  void GotChangePasswordResponse(const QVariantMap &v);
  void GotDomainResponse(const QVariantMap &v);
  void GotForgotPasswordResponse(const QVariantMap &v);
  void checkForUpdateResponse(const QVariantMap &v);
  void DeleteUploadResponse(const QVariantMap &v);
  void GotFilesResponse(const QVariantMap &v);
  void GotUserDataResponse(const QVariantMap &v);
  void UpdateTagsResponse(const QVariantMap &v);
  void UpdateTagsWithError(const platform::Notification &n);
  void UpdateFileNameResponse(const QVariantMap &v);
  void UpdateFileNameWithError(const platform::Notification &n);
  void observeResults();

  // Queue helpers.
  void enqueue(JSONServiceBase *service, JSONRequest request, std::function<void()> retry);
  bool isQueued(JSONServiceBase *service) const;
  void finish(JSONServiceBase *service);
  void postLoginFailed(const QVariantMap &info);
  // Ends the running silent sign-in and releases everyone waiting on it.
  void endSilentSignIn(bool signedIn, const QString &message);
  void handleSuspendedDomain(const QVariantMap &error);
  // A request refused for an expired session runs again after a silent
  // sign-in, once; otherwise its windows learn that it failed.
  void retryAfterSilentSignIn(JSONServiceBase *failed);
  // A starter's retry: the same call, marked so it is not retried again.
  std::function<void()> retryOf(std::function<void()> starter);

  qint32 iTransactionId = 0;
  QMap<qint32, JSONServiceBase *> iServiceQueue;
  QList<qint32> iQueueOrder; // oldest first
  JSONServiceBase *iCurrentService = nullptr;
  QString iSessionCookie;
  QVariantMap iHashDictionary;

  // Silent sign-in state: one at a time; who waits for its end.
  bool iSilentLoginPending = false;
  bool iNextIsRetry = false;
  QList<SilentSignInDone> iAfterSilentSignIn;
  QString iSessionPassword;
};

// The process-wide provider, KorvelServiceProvider::sharedInstance(), for
// the files that reach it often.
inline KorvelServiceProvider *korvelService() {
  return KorvelServiceProvider::sharedInstance();
}
