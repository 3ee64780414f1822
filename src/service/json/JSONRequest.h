/*
 * Describes a request as one map of named values, filled step by step before it is sent. A factory
 * gives an empty description, the add methods put in URL, body, headers and type, and the queue
 * adds the transaction id last. The getters convert the values back, and a missing one reads as
 * empty text or 0. The service type travels along so that a failure can be matched to the windows
 * waiting for it.
 */
#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>

// The kind of operation a request belongs to. It chooses the notification
// that tells waiting windows a request failed (the rollback); the description
// keeps it as a number, the service's own codes.
enum class ServiceType : qint32 {
  // Also what getServiceType gives for a description without a type, so no real operation may use
  // 0.
  None = 0,
  LegacyLogin = 1, // no starter uses it; rolls back as "LOGIN_RESPONSE"
  SignUp = 2,
  Login = 3,
  TeamColleagues = 4, // no starter
  UpdatePost = 5,     // the compose window's feed post
  ResetPassword = 6,  // no starter
  ForgotPassword = 7,
  VersionCheck = 8,
  FileData = 9, // file list, deletion, account data
  Tags = 10,
  DomainLookup = 11,
  ChangePassword = 12,
  // The numbers are fixed codes and not positions: 13 is left out, and a new kind must not shift
  // the others.
  Rename = 14,
  PostLogin = 589,
};

// The description of one hosted-service request: URL, body, headers, method,
// service type and transaction id.
class JSONRequest {
public:
  // Adding a key again replaces its value, so a description can be corrected or stamped with a new
  // id without being rebuilt.
  void addElement_withValue(const QString &key, const QVariant &value) {
    elementsAndValues.insert(key, value);
  }

  void addServiceURL(const QString &url) { addElement_withValue("serviceURL", url); }
  QString getServiceURL() const { return elementsAndValues.value("serviceURL").toString(); }
  void addRequestBody(const QString &body) { addElement_withValue("requestBody", body); }
  QString getRequestBody() const { return elementsAndValues.value("requestBody").toString(); }
  // Tells a request without a body from one with an empty body, which getRequestBody cannot do:
  // both give empty text.
  bool hasRequestBody() const { return elementsAndValues.contains("requestBody"); }
  void addHTTPHeader(const QMap<QString, QString> &headers);
  QMap<QString, QString> getHTTPHeader() const;
  void addHttpRequestType(const QString &method) {
    addElement_withValue("httpRequestType", method);
  }
  QString getHttpRequestType() const {
    return elementsAndValues.value("httpRequestType").toString();
  }
  void addResponseBody(const QString &body) { addElement_withValue("responseBody", body); }
  QString getResponseBody() const { return elementsAndValues.value("responseBody").toString(); }
  // Stored as a plain number, so that toInt can read it back; a QVariant holding the enum itself
  // would be another type.
  void addServiceType(ServiceType type) { addElement_withValue("jsonServiceType", qint32(type)); }
  // The number is cast without a check, so a value outside the enum comes through as it is, and a
  // switch over the type needs a default.
  ServiceType getServiceType() const {
    return ServiceType(elementsAndValues.value("jsonServiceType").toInt());
  }
  void addTransactionId(qint32 id) { addElement_withValue("transaction_id", id); }
  // A missing id reads as 0, which the queue also hands out. An id of 0 therefore does not prove
  // that the request was never queued.
  qint32 getTransactionId() const { return elementsAndValues.value("transaction_id").toInt(); }

  // Copying a description is cheap, since Qt shares the map until one of the copies changes.
  QVariantMap elementsAndValues;
};

// Factories of empty request descriptions; they differ only in name.
namespace JSONRequestBuilder {
// Defines one inline factory per name, so the header can be included in many sources without
// duplicate definitions. The macro is undefined after the list to keep it out of the files that
// include this one.
#define KORVEL_JSON_REQUEST_FACTORY(name)                                                          \
  inline JSONRequest name() {                                                                      \
    return JSONRequest();                                                                          \
  }
// The name chosen here has no effect on the request: the caller must still add the service type,
// or a failure finds no rollback case.
KORVEL_JSON_REQUEST_FACTORY(CreateLoginRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateSignUpRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateGetMyTaskRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateGetLikeListRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateGetMyFollowersListRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateGetTeamMembersListRequest)
KORVEL_JSON_REQUEST_FACTORY(CreatePostIdeaRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateAddTaskRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateEditTaskRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateDeleteTaskRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateRSVPEventRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateNextTaskActionRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateGetTaskDetailsRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateGetTaskActivityRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateGetTaskReorderRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateSaveAPNSSettingsRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateGetAPNSSettingsRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateInviteColleagueRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateGetDomainSettingsRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateFeedCommentsRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateGetMyFeedsRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateUserWallFeedsRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateTeamWallFeedsRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateFeedDetailsRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateDocActivityFeedsRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateNotificationRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateDomainUserDetailsRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateChatHistoryRequest)
KORVEL_JSON_REQUEST_FACTORY(CreatePinFeedRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateResetPwdRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateGetTeamListRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateRenameGroupRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateGroupMemberRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateLogoutRequest)
KORVEL_JSON_REQUEST_FACTORY(CreateSiteRequest)
#undef KORVEL_JSON_REQUEST_FACTORY
} // namespace JSONRequestBuilder
