#pragma once

#include "ui/UiNames.h"

// Every notification name of the hosted-service client, in one place, with
// what its userInfo carries. A poster and its observers use the constants
// below, so `grep kFileDeleted` (or the quoted text) finds both sides.
//
// Two steps: a request class posts its result ("<X>_SUCCESS" /
// "<X>_FAILURE", object the request, userInfo {"VALUE": dictionary}) and
// only the service provider observes it; the provider then posts the
// window notification of the operation (object none).
//
// Keys that recur:
//   "self"        the request object (QObject *), in every result dictionary
//   "error"       the server's error object ("qv_errors"."error"): "message",
//                 "error_code" (a number or a text such as
//                 "DOMAIN_SUSPENDED") or "code"
//   failure dictionary: {"error_note": text, "error_code": number, "self"}
//   "success"     a boolean in every window notification that has userInfo

namespace ServiceNames {

// The pair of names a request class posts.
struct Result {
  const char *success;
  const char *failure;
};

// ---- Results of the request classes (observed by the provider only) ----

// Sign-up. Success: {"Signup_Response": the reply's "qv_response", "self"},
// {"error", "self"}, or from the e-mail-and-name sign-up {"data", "self"}.
// Failure: the failure dictionary.
inline constexpr Result kSignUpResult{"GOT_SIGN_UP_RESPONSE_SUCCESS",
                                      "GOT_SIGN_UP_RESPONSE_FAILURE"};
// Domain lookup by e-mail. Success: {"Signup_Response" ("domain_url"), "self"}
// or {"error", "self"}. Failure: the failure dictionary.
inline constexpr Result kDomainEmailResult{"GOT_DOMAIN_EMAIL_RESPONSE_SUCCESS",
                                           "GOT_DOMAIN_EMAIL_RESPONSE_FAILURE"};
// Forgot password. Success: {"qv_response", "self", "ITERATION"} or
// {"error", "self", "ITERATION", "email"}. Failure: the failure dictionary
// and "ITERATION".
inline constexpr Result kForgotPasswordResult{"GOT_FORGOT_PASSWORD_RESPONSE_SUCCESS",
                                              "GOT_FORGOT_PASSWORD_RESPONSE_FAILURE"};
// Password change. Success: {"Signup_Response" ("success"), "self"} or
// {"error", "self"}. Failure: the failure dictionary.
inline constexpr Result kChangePasswordResult{"GOT_CHANGE_PASSWORD_RESPONSE_SUCCESS",
                                              "GOT_CHANGE_PASSWORD_RESPONSE_FAILURE"};
// One page of the file list. Success: {"qv_response" ("files",
// "total_count"), "self"} or {"error", "self"}. Failure: the failure
// dictionary.
inline constexpr Result kFilesResult{"GOT_FILES_RESPONSE_SUCCESS", "GOT_FILES_RESPONSE_FAILURE"};
// Deletion. Success: {"UploadID", "IndexPath", "self"}, plus "error" when the
// server refused. Failure: the failure dictionary, "UploadID", "IndexPath".
inline constexpr Result kDeleteFileResult{"DELETE_FILE_RESPONSE_SUCCESS",
                                          "DELETE_FILE_RESPONSE_FAILURE"};
// Tags. Success: {"fileId", "tags", "self"}. Failure: {"VALUE": the failure
// dictionary}, or for a server error {"VALUE": the "error" object, "self"}
// (both at the top level of userInfo).
inline constexpr Result kUpdateTagsResult{"UPDATE_TAGS_RESPONSE_SUCCESS",
                                          "UPDATE_TAGS_RESPONSE_FAILURE"};
// Rename. Success: {"fileId", "fileName", "self"}. Failure: as for tags.
inline constexpr Result kUpdateFileNameResult{"UPDATE_FILE_NAME_RESPONSE_SUCCESS",
                                              "UPDATE_FILE_NAME_RESPONSE_FAILURE"};
// Account data. Success: {"qv_response" ("user_storage_details"), "self"} or
// {"error", "self"}. Failure: the failure dictionary.
inline constexpr Result kUserDataResult{"USER_DATA_RESPONSE_SUCCESS", "USER_DATA_RESPONSE_FAILURE"};
// Version check. Success: {"Version_Response" ("version"), "self"} or
// {"error", "self"}. Failure: the failure dictionary.
inline constexpr Result kVersionResult{"GOT_VERSION_RESPONSE_SUCCESS",
                                       "GOT_VERSION_RESPONSE_FAILURE"};
// Login: not posted, handed to the request's delegate under these names.
// Success: {"user", "self", "implicit_login"} or {"error", "self"} (or
// {"self"} alone). Failure: the failure dictionary.
inline constexpr Result kZCLoginResult{"GOT_ZC_LOGIN_RESPONSE_SUCCESS",
                                       "GOT_ZC_LOGIN_RESPONSE_FAILURE"};

// ---- Window notifications (posted by the provider, object none) ----

// The sign-in ended. {"success": true}; a server refusal {"success": false,
// "message", "error_code"}; a failed request {"success": false, "code",
// "transient"}, whose alert the failure handling has shown already.
inline constexpr char kZCLoginResponse[] = "ZC_LOGIN_RESPONSE";
// No connection, or a request the windows should stop waiting for:
// {"success": false}.
inline constexpr char kNoInternet[] = "NO_INTERNET";
// Sign-up answer: a copy of "Signup_Response" ("success_type", "domain_url",
// "domain_suggestions"); none after a server error; {"success": false} when
// the request failed.
inline constexpr char kSignUpResponse[] = "SIGNUP_RESPONSE";
// Password changed: the reply's "Signup_Response" ("success").
inline constexpr char kChangePassword[] = "change_password";
// Domain found: the reply's "Signup_Response" ("domain_url").
inline constexpr char kGetDomain[] = "GET_DOMAIN";
// No domain for the e-mail: {"Error": "Please enter domail URL."}.
inline constexpr char kDomainNotAvailable[] = "DOMAIN_NOT_AVAILABLE";
// Forgot password ended: none on success, {"message"} after the last host
// refused, {"success": false} when the request failed.
inline constexpr char kForgotPasswordResponse[] = "FORGOT_PASSWORD_RESPONSE";
// A page of the file list reached the file manager: {"success": true}; or
// {"success": false, "message", "error_code"}.
inline constexpr char kFileListUpdated[] = "FILE_LIST_UPDATED";
// Deletion ended: {"success", "UploadID", "IndexPath"}, on failure also
// "message" and "error_code". Only "success": true means the file is gone.
inline constexpr char kFileDeleted[] = "FILE_DELETED";
// Tags saved: {"success": true, "fileId", "tags"}.
inline constexpr char kFileTagsUpdated[] = "FILE_TAGS_UPDATED";
// Tags not saved: {"success": false, "message", "error_code"?}.
inline constexpr char kFileTagsUpdateError[] = "FILE_TAGS_UPDATE_ERROR";
// Renamed: {"success": true, "fileId", "fileName"}.
inline constexpr char kFileNameUpdated[] = "KEY_FILE_NAME_UPDATED";
// Not renamed: {"success": false, "message", "error_code"?}.
inline constexpr char kFileNameUpdateError[] = "KEY_FILE_NAME_UPDATE_ERROR";
// The account record took the storage figures: {"success": true}; or
// {"success": false, "message", "error_code"?}.
inline constexpr char kUserStorageUpdated[] = "USER_STORAGE_UPDATED";
// Version answer: the reply's "version" dictionary ("app_version",
// "greater_version_found", "force_update", "url", "message"), or no userInfo
// when the check ended without one. Implicit: a check the program started.
inline constexpr char kImplicitVersionUpdateResponse[] = "IMPLICIT_VERSION_UPDATE_RESPONSE";
inline constexpr char kVersionUpdateResponse[] = "VERSION_UPDATE_RESPONSE";
// A feed post's request results (observed by the compose road only).
inline constexpr Result kFeedPostResult{"POST_FEED_RESPONSE_SUCCESS", "POST_FEED_RESPONSE_FAILURE"};
// Rollback names of service types no starter uses: {"success": false}.
inline constexpr char kLoginResponse[] = "LOGIN_RESPONSE";
inline constexpr char kTeamColleaguesResponse[] = "TEAM_COLLEAGUES_RESPONSE";
inline constexpr char kUpdatePostConfirmation[] = "Show_Update_Post_Conformation";
inline constexpr char kResetPasswordResponse[] = "RESET_PASSWORD_RESPONSE";

// ---- Uploads (per upload: the base name followed by the time stamp) ----

// Progress: {"UPLOADNG_PERCENT", "Total_KB", "Uploaded_KB",
// "CurrentUpload_KB"} (floats). Object: the item.
inline constexpr char kUploadingPercent[] = "Uploading_Percent_Notification";
// No usable answer: {"success": false} when none came (plus "error_code",
// "message"), {"success": true, "message"} when the server did not take the
// file. Object: the item.
inline constexpr char kUploadFailed[] = "Uploadng_Failed_Notfcaton";
// Uploaded: {"success": true, "UPLOADING_RESPONSE_DICTIONARY"} (+ time stamp,
// object the item); {"success": false} when the session was refused. The
// plain name follows a success with the uploader as object and
// {"success", "UPLOADNG_MESSAGE_ID", "UPLOADING_RESPONSE_DICTIONARY"}.
inline constexpr char kUploadDone[] = "Uploadng_Notfcaton";
// A video's preview picture was uploaded. Object: the item; no userInfo.
inline constexpr char kThumbnailUploaded[] = "THUMBNAIL_UPLOADED";
// The one-click photo upload's failures: {"VALUE": {"uploadphotoResponse",
// "self"}}.
inline constexpr char kSessionExpired[] = "got_session_expired";
inline constexpr char kUploadPhotoFailure[] = "got_uploadphoto_response_failure";

// ---- Operation-queue network engine ----

// An operation's upload progress below 90 %: {"PERCENTAGE"}. Object: the
// operation.
inline constexpr const char *kUploadPercentage = UiNames::kUploadPercentage;
// Operations waiting or running: {"count"}.
inline constexpr char kNetworkTaskCountChanged[] = "QVNetworkEngineNoOfTaskChanged";

// ---- Account windows ----

// The web sign-in window was closed: {"success": false}.
inline constexpr char kWebLoginResponse[] = "Login_Response_Notification";
// The user logged out by hand from the account view; no userInfo.
inline constexpr char kLogoutClear[] = "LOGOUTCLEAR";

} // namespace ServiceNames
