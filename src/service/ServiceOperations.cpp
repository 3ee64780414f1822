// One starter and one result handler per server operation.
#include "service/KorvelServiceProvider.h"

#include "service/QXExtensions.h"
#include "service/ServiceNames.h"
#include "service/UserManger.h"
#include "service/requests/FileServices.h"
#include "service/requests/SignInServices.h"

namespace {

using namespace ServiceNames;

void post(const QString &name, const QVariantMap &info = {}) {
  platform::NotificationCenter::defaultCenter().post(name, nullptr, info);
}

// A missing or non-dictionary "VALUE" becomes an empty map, so handlers test for keys and need no
// separate check of the notification.
QVariantMap valueOf(const platform::Notification &n) {
  return QXExtensions::valueFromQXNotification(n).toMap();
}

// A code that is a number, else 0 ("DOMAIN_SUSPENDED", nothing).
int numericCode(const QVariant &value) {
  // A text of digits converts too, so "1203" gives 1203. The 0 doubles as "no code found", which
  // sends failureOfServerError on to its next source.
  bool ok = false;
  const int code = value.toInt(&ok);
  return ok ? code : 0;
}

// The failure dictionary of a server error object: its numeric "error_code"
// or "code"; else 1000 (the server's own text) when it has a message, else
// 500 (the general message).
QVariantMap failureOfServerError(JSONServiceBase *service, const QVariantMap &error) {
  // For {"error_code": "DOMAIN_SUSPENDED", "message": "Suspended"} the first lookup gives 0, the
  // absent "code" gives 0 again, and the message makes it 1000. Without the message the result
  // would be 500.
  const QString message = error.value("message").toString();
  int code = numericCode(error.value("error_code"));
  if (code == 0)
    code = numericCode(error.value("code"));
  if (code == 0)
    code = message.isEmpty() ? 500 : 1000;
  return {{"self", service->selfValue()}, {"error_code", code}, {"error_note", message}};
}

} // namespace

// Wraps a starter so that it can be run again later with the same arguments. The flag is up only
// while starter() runs, which covers the enqueue call inside it; a later call from a window is not
// marked as a retry. The closure holds this, so it must not outlive the provider.
std::function<void()> KorvelServiceProvider::retryOf(std::function<void()> starter) {
  return [this, starter = std::move(starter)] {
    iNextIsRetry = true;
    starter();
    iNextIsRetry = false;
  };
}

// Ties each result name to its handler. Handlers bound through on receive just the unpacked
// "VALUE" dictionary, and onResult also sends the matching failure name to HandleError. A new
// operation needs its pair added here, or its answer reaches no handler and its request is not
// finished.
void KorvelServiceProvider::observeResults() {
  const auto on = [this](const QString &name,
                         void (KorvelServiceProvider::*handler)(const QVariantMap &)) {
    registerNotification_withSelector(
        name, [this, handler](const platform::Notification &n) { (this->*handler)(valueOf(n)); });
  };
  const auto onError = [this](const QString &name) {
    registerNotification_withSelector(
        name, [this](const platform::Notification &n) { HandleError(valueOf(n)); });
  };
  // A result whose failure takes the general failure handling.
  const auto onResult = [&](const ServiceNames::Result &result,
                            void (KorvelServiceProvider::*handler)(const QVariantMap &)) {
    on(result.success, handler);
    onError(result.failure);
  };
  onResult(kSignUpResult, &KorvelServiceProvider::GotSignUpResponse);
  onResult(kChangePasswordResult, &KorvelServiceProvider::GotChangePasswordResponse);
  onResult(kDomainEmailResult, &KorvelServiceProvider::GotDomainResponse);
  onResult(kForgotPasswordResult, &KorvelServiceProvider::GotForgotPasswordResponse);
  onResult(kVersionResult, &KorvelServiceProvider::checkForUpdateResponse);
  onResult(kDeleteFileResult, &KorvelServiceProvider::DeleteUploadResponse);
  onResult(kFilesResult, &KorvelServiceProvider::GotFilesResponse);
  onResult(kUserDataResult, &KorvelServiceProvider::GotUserDataResponse);
  on(kUpdateTagsResult.success, &KorvelServiceProvider::UpdateTagsResponse);
  // This handler takes the whole notification because a server error carries "self" at the top
  // level of userInfo, which unpacking "VALUE" would lose. The rename failure below is bound the
  // same way for the same reason.
  registerNotification_withSelector(
      kUpdateTagsResult.failure,
      [this](const platform::Notification &n) { UpdateTagsWithError(n); });
  on(kUpdateFileNameResult.success, &KorvelServiceProvider::UpdateFileNameResponse);
  registerNotification_withSelector(
      kUpdateFileNameResult.failure,
      [this](const platform::Notification &n) { UpdateFileNameWithError(n); });
}

// ------------------------------------------------------------------ starters

void KorvelServiceProvider::SignUpWithEmailAndDomain_domain_andName(const QString &email,
                                                                    const QString &domain,
                                                                    const QString &name) {
  // The starters share one shape: build a request, tag it with a service type, then hand enqueue a
  // new service object, the request and a retry closure. The starter keeps no pointer to the
  // service object. The closure captures the arguments by copy, because the references passed in
  // may be gone by the time a retry runs.
  JSONRequest d = JSONRequestBuilder::CreateSignUpRequest();
  d.addServiceType(ServiceType::SignUp);
  enqueue(new SignUpService1(email, domain, name), std::move(d),
          retryOf([=, this] { SignUpWithEmailAndDomain_domain_andName(email, domain, name); }));
}

void KorvelServiceProvider::SignUp(const QString &email) {
  JSONRequest d = JSONRequestBuilder::CreateSignUpRequest();
  d.addServiceType(ServiceType::SignUp);
  enqueue(new SignUpService1(email), std::move(d), retryOf([=, this] { SignUp(email); }));
}

void KorvelServiceProvider::changePasswordWithNewPassword_andOldPassword(
    const QString &newPassword, const QString &oldPassword) {
  JSONRequest d = JSONRequestBuilder::CreateLoginRequest();
  d.addServiceType(ServiceType::ChangePassword);
  enqueue(new ChangePasswordService(newPassword, oldPassword), std::move(d), retryOf([=, this] {
            changePasswordWithNewPassword_andOldPassword(newPassword, oldPassword);
          }));
}

// Asks without naming a type or page, so the service object's own defaults apply. GotFilesResponse
// reads docType and pageIndex back from that object and therefore handles both forms of the file
// list alike.
void KorvelServiceProvider::getFileList() {
  JSONRequest d = JSONRequestBuilder::CreateLoginRequest();
  d.addServiceType(ServiceType::FileData);
  enqueue(new GetFilesServiceService(), std::move(d), retryOf([this] { getFileList(); }));
}

void KorvelServiceProvider::getFileListWithDocType_AndPageIndex_isAscending(int docType,
                                                                            qint64 page,
                                                                            bool ascending) {
  JSONRequest d = JSONRequestBuilder::CreateLoginRequest();
  d.addServiceType(ServiceType::FileData);
  // Type and page travel on the service object, which lets the handler tell the file manager which
  // page was answered. A retry asks for the same page again.
  enqueue(new GetFilesServiceService(docType, page, ascending), std::move(d), retryOf([=, this] {
            getFileListWithDocType_AndPageIndex_isAscending(docType, page, ascending);
          }));
}

void KorvelServiceProvider::deleteUploadWithId_andIndexPath(const QString &uploadId,
                                                            const QVariant &indexPath) {
  JSONRequest d = JSONRequestBuilder::CreateLoginRequest();
  d.addServiceType(ServiceType::FileData);
  // indexPath is not interpreted here. It is handed to the service object, and
  // DeleteUploadResponse passes on the "IndexPath" of the result, so a window can match the answer
  // to its entry.
  enqueue(new DeleteUploadService(uploadId, indexPath), std::move(d),
          retryOf([=, this] { deleteUploadWithId_andIndexPath(uploadId, indexPath); }));
}

void KorvelServiceProvider::updateTagsWithId_andTags(const QString &fileId, const QString &tags) {
  JSONRequest d = JSONRequestBuilder::CreateLoginRequest();
  d.addServiceType(ServiceType::Tags);
  enqueue(new UpdateTagsService(fileId, tags), std::move(d),
          retryOf([=, this] { updateTagsWithId_andTags(fileId, tags); }));
}

void KorvelServiceProvider::updateFilenameWithId_andName(const QString &fileId,
                                                         const QString &name) {
  JSONRequest d = JSONRequestBuilder::CreateLoginRequest();
  d.addServiceType(ServiceType::Rename);
  enqueue(new UpdateFileNameService(fileId, name), std::move(d),
          retryOf([=, this] { updateFilenameWithId_andName(fileId, name); }));
}

void KorvelServiceProvider::getDomainWithEmail(const QString &email) {
  JSONRequest d = JSONRequestBuilder::CreateLoginRequest();
  d.addServiceType(ServiceType::DomainLookup);
  enqueue(new DomainForEmailService(email), std::move(d),
          retryOf([=, this] { getDomainWithEmail(email); }));
}

void KorvelServiceProvider::ForgotPassword_andIteration(const QString &email, int iteration) {
  JSONRequest d = JSONRequestBuilder::CreateSignUpRequest();
  d.addServiceType(ServiceType::ForgotPassword);
  // The iteration number goes out with the request and is read back as "ITERATION" in
  // GotForgotPasswordResponse, which decides from it whether to try again.
  enqueue(new ForgotPasswordService(email, iteration), std::move(d),
          retryOf([=, this] { ForgotPassword_andIteration(email, iteration); }));
}

void KorvelServiceProvider::checkForUpdateImplicit(bool implicit) {
  // Set before the request is queued, because checkForUpdateResponse reads it to choose the
  // notification name. A retry comes through here as well and sets the same value again.
  isImplicitUpdate = implicit;
  JSONRequest d = JSONRequestBuilder::CreateSignUpRequest();
  d.addServiceType(ServiceType::VersionCheck);
  enqueue(new CheckForUpdateService(), std::move(d),
          retryOf([=, this] { checkForUpdateImplicit(implicit); }));
}

void KorvelServiceProvider::getUserPromotData() {
  JSONRequest d = JSONRequestBuilder::CreateLoginRequest();
  // The file list, deletion and account data share this service type. What separates their answers
  // is the pair of result names, not the type.
  d.addServiceType(ServiceType::FileData);
  enqueue(new UserDataService(), std::move(d), retryOf([this] { getUserPromotData(); }));
}

// Only a text can match, so a numeric or absent code gives false. The comparison is exact,
// including upper case.
bool KorvelServiceProvider::checkErrorCodeSuspendAccount(const QVariant &code) {
  return code.typeId() == QMetaType::QString &&
         code.toString() == QLatin1String("DOMAIN_SUSPENDED");
}

void KorvelServiceProvider::SignupCompleted_Notification(bool, const QVariantMap &dict) {
  post(kSignUpResponse, dict);
}
void KorvelServiceProvider::changePasswordComplete(const QVariantMap &dict) {
  post(kChangePassword, dict);
}
void KorvelServiceProvider::getDomainComplete(const QVariantMap &dict) {
  post(kGetDomain, dict);
}

// ------------------------------------------------------------------ handlers

void KorvelServiceProvider::GotSignUpResponse(const QVariantMap &v) {
  // The result handlers follow one order: find the request from "self", tell the windows only if
  // it is still queued, then call finish. An answer to a request that has left the queue therefore
  // changes nothing on screen but still reaches finish.
  JSONServiceBase *service = JSONServiceBase::fromSelf(v.value("self"));
  if (isQueued(service)) {
    if (v.contains("Signup_Response")) {
      SignupCompleted_Notification(true, v.value("Signup_Response").toMap());
    } else {
      // Posted without userInfo before the alert, so a waiting window learns of the end even when
      // the reply holds neither a response nor an error.
      post(kSignUpResponse);
      if (v.contains("error"))
        ShowError(v.value("error").toMap().value("message").toString());
    }
  }
  finish(service);
}

void KorvelServiceProvider::GotChangePasswordResponse(const QVariantMap &v) {
  JSONServiceBase *service = JSONServiceBase::fromSelf(v.value("self"));
  if (isQueued(service)) {
    const QVariantMap response = v.value("Signup_Response").toMap();
    // Both keys are needed. A "Signup_Response" without "success" counts as not changed and takes
    // the other branch, where no alert appears unless "error" is present.
    if (v.contains("Signup_Response") && response.contains("success")) {
      changePasswordComplete(response);
    } else {
      // The window waits for an answer either way: give it back its form.
      post(kNoInternet, {{"success", false}});
      if (v.contains("error"))
        ShowError(v.value("error").toMap().value("message").toString());
    }
  }
  finish(service);
}

// Shows the server's message for any error, and for a suspended domain first logs the user out and
// opens the login window. The hooks are optional, and calling an empty std::function would throw,
// hence the tests. Callers post their own notification before coming here, so observers hear of
// the failure before the logout.
void KorvelServiceProvider::handleSuspendedDomain(const QVariantMap &error) {
  if (checkErrorCodeSuspendAccount(error.value("error_code"))) {
    if (hooks.logoutUser)
      hooks.logoutUser();
    if (hooks.showLoginWindow)
      hooks.showLoginWindow();
  }
  ShowError(error.value("message").toString());
}

void KorvelServiceProvider::GotFilesResponse(const QVariantMap &v) {
  JSONServiceBase *service = JSONServiceBase::fromSelf(v.value("self"));
  if (isQueued(service)) {
    if (v.contains("qv_response")) {
      const QVariantMap response = v.value("qv_response").toMap();
      // The order matters to the file manager: first which page was answered, then the total
      // count, then the files. kFileListUpdated follows last, so its observers run after the file
      // manager has been given the new page.
      if (auto *page = qobject_cast<GetFilesServiceService *>(service);
          page && hooks.fileManagerPageAnswered)
        hooks.fileManagerPageAnswered(page->docType, page->pageIndex);
      if (hooks.fileManagerSetTotalCount)
        hooks.fileManagerSetTotalCount(response.value("total_count").toLongLong());
      if (hooks.fileManagerProcessFiles)
        hooks.fileManagerProcessFiles(response.value("files").toList());
      post(kFileListUpdated, {{"success", true}});
    } else if (v.contains("error")) {
      const QVariantMap error = v.value("error").toMap();
      post(kFileListUpdated, {{"success", false},
                              {"message", error.value("message")},
                              {"error_code", error.value("error_code")}});
      handleSuspendedDomain(error);
    }
  }
  finish(service);
}

void KorvelServiceProvider::DeleteUploadResponse(const QVariantMap &v) {
  JSONServiceBase *service = JSONServiceBase::fromSelf(v.value("self"));
  if (isQueued(service) && v.contains("error")) {
    // The server refused: the file is still there. A failure like any other,
    // so the gallery keeps the file and the user is told.
    HandleError(failureOfServerError(service, v.value("error").toMap()));
    // HandleError has taken over the request at this point, so finish is not called for it as
    // well.
    return;
  }
  if (isQueued(service))
    post(kFileDeleted, {{"success", true},
                        {"UploadID", v.value("UploadID")},
                        {"IndexPath", v.value("IndexPath")}});
  finish(service);
}

void KorvelServiceProvider::UpdateTagsResponse(const QVariantMap &v) {
  JSONServiceBase *service = JSONServiceBase::fromSelf(v.value("self"));
  if (isQueued(service))
    post(kFileTagsUpdated,
         {{"success", true}, {"fileId", v.value("fileId")}, {"tags", v.value("tags")}});
  finish(service);
}

void KorvelServiceProvider::UpdateTagsWithError(const platform::Notification &n) {
  const QVariantMap value = valueOf(n);
  // The place of "self" tells the two failures apart. {"VALUE": {"code": 1000}, "self": request}
  // is a server error; {"VALUE": {"error_code": 500, "self": request}} is a failed request.
  const bool serverError = n.userInfo.contains("self");
  JSONServiceBase *service =
      JSONServiceBase::fromSelf(serverError ? n.userInfo.value("self") : value.value("self"));
  // This exit must come before the code below, which dereferences service.
  if (!isQueued(service)) {
    finish(service);
    return;
  }
  // Just a server error with code 1000 has its message passed to the windows. With {"code": 1203,
  // "message": "Tag too long"} the test fails and HandleError takes it.
  if (serverError && value.value("code").toInt() == 1000) {
    // The server's own refusal: the windows show its message.
    RemoveService(service->JSONRequestParam->getTransactionId());
    // The request has been taken out of the queue before observers hear of the refusal, so one
    // that starts a new operation in response does not meet the old entry. The current service is
    // cleared afterwards, before the next one is processed.
    post(kFileTagsUpdateError, {{"success", false}, {"message", value.value("message")}});
    iCurrentService = nullptr;
    ProcessNextService();
    return;
  }
  // Anything else takes the general failure handling: its error alert, never
  // the server's raw text.
  QVariantMap failure = value;
  // A server error's dictionary has no "self" of its own, since it sits beside "VALUE".
  // HandleError gets just this dictionary, so the request has to be put in; an existing entry is
  // overwritten with the same request's value.
  failure.insert("self", service->selfValue());
  HandleError(failure);
}

void KorvelServiceProvider::UpdateFileNameResponse(const QVariantMap &v) {
  JSONServiceBase *service = JSONServiceBase::fromSelf(v.value("self"));
  if (isQueued(service))
    post(kFileNameUpdated,
         {{"success", true}, {"fileId", v.value("fileId")}, {"fileName", v.value("fileName")}});
  finish(service);
}

// Sorts failures by the place of "self", as UpdateTagsWithError does, but applies a different test
// for showing the server's words: any message that is not empty will do, whatever the code. A
// rename refused with {"code": 1203, "message": "Name in use"} shows that text, while the same
// answer for tags would go to HandleError.
void KorvelServiceProvider::UpdateFileNameWithError(const platform::Notification &n) {
  const QVariantMap value = valueOf(n);
  const bool serverError = n.userInfo.contains("self");
  JSONServiceBase *service =
      JSONServiceBase::fromSelf(serverError ? n.userInfo.value("self") : value.value("self"));
  if (!isQueued(service)) {
    finish(service);
    return;
  }
  const QString message = value.value("message").toString();
  if (serverError && !message.isEmpty()) {
    // The removal needs the transaction id from the service object, so it is read while that
    // object is still at hand. Nothing below uses service again.
    RemoveService(service->JSONRequestParam->getTransactionId());
    post(kFileNameUpdateError, {{"success", false}, {"message", message}});
    iCurrentService = nullptr;
    ProcessNextService();
    return;
  }
  // Without a message: the general failure handling and its error alert.
  QVariantMap failure = value;
  // Needed for the same reason as with tags: a server error without a message arrives with "self"
  // outside this dictionary.
  failure.insert("self", service->selfValue());
  HandleError(failure);
}

void KorvelServiceProvider::GotDomainResponse(const QVariantMap &v) {
  JSONServiceBase *service = JSONServiceBase::fromSelf(v.value("self"));
  if (isQueued(service)) {
    if (v.contains("Signup_Response")) {
      getDomainComplete(v.value("Signup_Response").toMap());
    } else {
      // Any reply without "Signup_Response" gets this fixed text, in the notification as well as
      // the alert; the server's own error message is not passed on.
      post(kDomainNotAvailable, {{"Error", "Please enter domail URL."}});
      ShowError("Please enter domail URL.");
    }
  }
  finish(service);
}

void KorvelServiceProvider::GotForgotPasswordResponse(const QVariantMap &v) {
  JSONServiceBase *service = JSONServiceBase::fromSelf(v.value("self"));
  if (isQueued(service)) {
    if (v.contains("qv_response")) {
      const QString message =
          v.value("qv_response").toMap().value("success").toMap().value("message").toString();
      // The window is dismissed before the message is shown, and kForgotPasswordResponse goes out
      // after both.
      if (hooks.dismissForgotPasswordWindow)
        hooks.dismissForgotPasswordWindow();
      ShowInformation(message);
      post(kForgotPasswordResponse);
    } else {
      // A refusal starts another attempt until the number passes 1. Starting from 0, requests go
      // out with 0, 1 and 2, and the refusal of 2 posts the message. A missing "ITERATION" reads
      // as 0. Refusals before the last are not announced to the windows.
      const int attempt = v.value("ITERATION").toInt();
      if (attempt > 1)
        post(kForgotPasswordResponse, {{"message", v.value("error").toMap().value("message")}});
      else
        ForgotPassword_andIteration(v.value("email").toString(), attempt + 1);
    }
  }
  // Runs after a follow-up attempt too: the new request is enqueued first, then the refused one is
  // finished.
  finish(service);
}

void KorvelServiceProvider::checkForUpdateResponse(const QVariantMap &v) {
  JSONServiceBase *service = JSONServiceBase::fromSelf(v.value("self"));
  if (isQueued(service)) {
    // The flag from checkForUpdateImplicit picks the name, so observers can tell a check the
    // program started from one the user asked for.
    const QString name = isImplicitUpdate ? kImplicitVersionUpdateResponse : kVersionUpdateResponse;
    if (v.contains("Version_Response"))
      post(name, v.value("Version_Response").toMap().value("version").toMap());
    else
      post(name); // a server error: the waiting window learns it ended
  }
  finish(service);
}

void KorvelServiceProvider::GotUserDataResponse(const QVariantMap &v) {
  JSONServiceBase *service = JSONServiceBase::fromSelf(v.value("self"));
  if (isQueued(service)) {
    if (v.contains("qv_response")) {
      // The account record is updated before the notification, so an observer that reads it in
      // response finds the new figures. A reply without "user_storage_details" passes an empty
      // map.
      UserManger::sharedInstance()->setCurrentUserData(
          v.value("qv_response").toMap().value("user_storage_details").toMap());
      post(kUserStorageUpdated, {{"success", true}});
    } else if (v.contains("error")) {
      const QVariantMap error = v.value("error").toMap();
      // The notification carries just the message. The error code is still examined by
      // handleSuspendedDomain, which gets the whole error object.
      post(kUserStorageUpdated, {{"success", false}, {"message", error.value("message")}});
      handleSuspendedDomain(error);
    }
  }
  finish(service);
}
