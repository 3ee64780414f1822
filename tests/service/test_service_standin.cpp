// The hosted-service client against the stand-in service over TLS on
// loopback: each operation's request on the wire and the notifications the
// windows receive, the queue, silent re-login, faults, uploads and downloads.
#include "support/ServiceStandin.h"

#include "platform/Keychain.h"
#include "platform/NotificationCenter.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "service/KorvelServiceProvider.h"
#include "service/UserManger.h"
#include "service/upload/AttachmentDownloader.h"
#include "service/upload/AttachmentUploadManager.h"
#include "service/upload/FileAttachmentWrapper.h"
#include "service/upload/MovieThumbnail.h"
#include "support/InMemoryKeychain.h"
#include "support/ServiceTestAccess.h"
#include "ui/Logger.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using testing_support::Fault;
using testing_support::RecordedRequest;
using testing_support::waitUntil;

namespace {

// SetUp registers this account on the server and the sign-in helper uses it, so the same two
// values turn up again in the expected login bodies.
const QString kEmail = "ann@korvel.localhost";
const QString kPassword = "Ann-pass-1";

// Records every notification of the given names, in order.
class Notes {
public:
  // Recording begins at construction, so a test has to create its recorder before it starts the
  // operation; what was posted earlier is not seen. The callbacks append through this, so the
  // recorder must stay in place while it is registered.
  explicit Notes(const QStringList &names) {
    for (const QString &name : names)
      platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr,
          [this](const platform::Notification &n) {
            seen.append({n.name, n.userInfo});
          },
          &context_);
  }
  int count(const QString &name) const {
    return int(
        std::count_if(seen.begin(), seen.end(), [&](const auto &s) { return s.first == name; }));
  }
  // Searches from the newest entry back. When the name was not recorded the result is an empty
  // map, whose values read as an invalid QVariant, 0 or an empty string.
  QVariantMap last(const QString &name) const {
    for (auto it = seen.rbegin(); it != seen.rend(); ++it)
      if (it->first == name)
        return it->second;
    return {};
  }
  // Looks at everything recorded since construction, so it returns at once when the name has
  // already been seen. It can't wait for a second notification of the same name; a test that needs
  // one uses waitUntil with its own condition.
  bool waitFor(const QString &name, int timeoutMs = 15000) const {
    return waitUntil([&] { return count(name) > 0; }, timeoutMs);
  }
  // Name and userInfo pairs in order of arrival across all the names given, which lets a test
  // check the order of two different notifications.
  QList<QPair<QString, QVariantMap>> seen;

private:
  // Passed along with each registration. It is declared after the list and so destroyed before it,
  // while the list the callbacks write to still exists.
  QObject context_;
};

// Comparing parsed objects makes key order and white space irrelevant, while a missing or extra
// field still fails. Text that is not a JSON object gives an empty object instead of an error.
QJsonObject json(const QByteArray &bytes) {
  return QJsonDocument::fromJson(bytes).object();
}

class ServiceStandin : public StandinTest {
protected:
  void SetUp() override {
    // The base class comes first because the lines below already need its server.
    StandinTest::SetUp();
    // The in-memory keychain is installed before the provider is connected, so that the password
    // calls below and in the tests work on it and not on the keychain of the machine.
    platform::Keychain::setShared(std::make_unique<platform::InMemoryKeychain>());
    p = testing_support::connectProvider(*server);
    p->hooks.showErrorAlert = [this](const QString &t) { errorAlerts << t; };
    p->hooks.showAlert = [this](const QString &t) { alerts << t; };
    p->hooks.showInformation = [this](const QString &t) { information << t; };
    p->hooks.fileManagerSetTotalCount = [this](qint64 n) {
      fileEvents << QStringLiteral("total %1").arg(n);
    };
    p->hooks.fileManagerProcessFiles = [this](const QVariantList &files) {
      fileEvents << QStringLiteral("files %1").arg(files.size());
    };
    // A test starts signed out, whatever the provider holds at this point. The refused login
    // relies on it when it checks that there is no session id afterwards.
    p->SetZelcorSessionID(std::nullopt);
    p->SetUserID(std::nullopt);
    p->SetStoredPassword(std::nullopt);
    // A fatal failure here makes GoogleTest skip the test body but still run TearDown, so TearDown
    // can't count on a user having been created.
    userId = server->addUser(kEmail, kPassword, "demo", "Ann");
    ASSERT_GT(userId, 0);
  }
  // The provider is disconnected while the in-memory keychain is still in place; only then is the
  // shared keychain reset.
  void TearDown() override {
    testing_support::disconnectProvider();
    platform::Keychain::setShared(nullptr);
  }
  // Waits until no request is queued or in flight.
  bool settle(int timeoutMs = 15000) { return testing_support::settleProvider(timeoutMs); }
  // Signs in as the user, with the password stored for silent re-login.
  void signIn() {
    // A failed ASSERT leaves only this helper, not the test that called it. The lists are emptied
    // afterwards because a sign-in also loads the first file page, which adds its own entries to
    // fileEvents.
    ASSERT_TRUE(testing_support::signInProvider(*server, kEmail, kPassword));
    errorAlerts.clear();
    fileEvents.clear();
  }
  // Uploads a small PNG and answers its file id.
  qint64 uploadOne(const QString &name = "shot.png") {
    // The item is filled from memory rather than from a path. The stamp 7 given to the manager
    // becomes the end of the notification name, which is how the result of this upload is told
    // from others. The result is 0 when no answer comes in time, and also when the answer holds no
    // id, so callers check for an id above 0.
    FileAttachmentWrapper item;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer has to be open for writing before the image is encoded into it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    item.setIFileData(png);
    item.iFileName = name;
    Notes notes({"Uploadng_Notfcaton7"});
    AttachmentUploadManager::SharedInstance()->UploadItem_TimeStamp(&item, 7);
    if (!notes.waitFor("Uploadng_Notfcaton7"))
      return 0;
    // Forgets the upload itself, so that the caller counts only the requests it makes afterwards.
    server->clearRequests();
    return notes.last("Uploadng_Notfcaton7")
        .value("UPLOADING_RESPONSE_DICTIONARY")
        .toMap()
        .value("FILE_ATTACH_ID")
        .toLongLong();
  }
  // Expects exactly one request to the path. It uses EXPECT because a function that returns a
  // value can't use ASSERT; with no request it answers a default-constructed record, so the checks
  // that follow fail one by one instead of reading past the end of the list.
  static RecordedRequest only(const QString &path) {
    const auto list = requestsTo(path);
    EXPECT_EQ(list.size(), 1) << path.toStdString();
    return list.value(0);
  }

  KorvelServiceProvider *p = nullptr;
  qint64 userId = 0;
  // One list per kind of message, so a test can tell an error alert from an application alert or
  // plain information. fileEvents holds the two file manager hooks together as text, such as
  // "total 0" and "files 0", so that their order can be compared.
  QStringList errorAlerts, alerts, information, fileEvents;
};

// ---------------------------------------------------------------- sign-in

TEST_F(ServiceStandin, LoginSendsSetBThenPostLoginAccountDataAndFileList) {
  p->SetUserID(kEmail);
  Notes notes({"ZC_LOGIN_RESPONSE", "USER_STORAGE_UPDATED", "FILE_LIST_UPDATED"});
  // The same encrypted text is put into the expected body below, so this checks that it goes out
  // unchanged, not how it is made.
  const QString encrypted = KorvelServiceProvider::EncryptPasswordForLogin(kPassword);
  p->ZCLogin_Password_deviceToken_deviceUDID_implicitLogin(kEmail, encrypted, "", "", false);
  // The file list is the last step of the chain that a login sets off, so waiting for it covers
  // the earlier steps as well. The settle after it catches any request beyond the expected ones
  // before they are counted.
  ASSERT_TRUE(notes.waitFor("FILE_LIST_UPDATED"));
  ASSERT_TRUE(settle());

  const RecordedRequest login = only("/api/login.json");
  EXPECT_EQ(login.method, "POST");
  EXPECT_EQ(login.host, server->host());
  EXPECT_EQ(login.header("Content-Type"), "text/*");
  EXPECT_EQ(login.header("Accept"), "application/json");
  EXPECT_EQ(login.header("User-Agent"), "Mac");
  EXPECT_EQ(login.header("Authorization"), "Basic " + ServiceSettings::basicCredential());
  EXPECT_EQ(login.header("Content-Length").toLongLong(), login.bodySize);
  EXPECT_TRUE(login.hasHeader("transaction_id"));
  EXPECT_EQ(login.header("Cookie"), "") << "the login carries an empty cookie";
  // The arg call with two strings replaces both places in one pass, so a percent sign and digit
  // inside the encrypted password would not be taken for a placeholder.
  EXPECT_EQ(login.jsonBody(), json(QStringLiteral(R"({"qv_request":{"user":{"api_key":"BrightRelay",
      "password":"%1","username":"%2","client_id":"mac"}}})")
                                       .arg(encrypted, kEmail)
                                       .toUtf8()));

  const RecordedRequest post = only("/api/post_login.json");
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.header("Content-Type"), "application/json");
  EXPECT_EQ(post.header("Accept"), "text/*");
  EXPECT_EQ(post.header("User-Agent"), "Profile/MIDP-2.0 Configuration/CLDC-1.0");
  EXPECT_EQ(post.header("Content-Length"), "0");
  EXPECT_EQ(post.bodySize, 0);
  const QString token = p->GetZelcorSessionID().value_or(QString());
  ASSERT_FALSE(token.isEmpty());
  // Only the beginning is compared, as further text may follow the session id in the cookie.
  EXPECT_TRUE(post.header("Cookie").startsWith("_tessel_session_id=" + token));

  // After the post-login: account data, then the first page of the list.
  const auto all = server->requests();
  // Login, post-login, account data and file list make four. The check is fatal because the
  // indexes 2 and 3 below depend on it.
  ASSERT_EQ(all.size(), 4);
  EXPECT_EQ(all[2].path, "/api/users/promote_korvel.json");
  EXPECT_EQ(all[3].path, "/api/folders/KORVEL/files.json");
  // The raw query text is compared, so the order of the parameters and the unescaped commas count
  // too.
  EXPECT_EQ(all[3].query,
            "list_view=1&filter=0,1,2,3,4,5,6,7,8&order_by=updated_at&order=desc&page=1&limit=50");
  // The two GET requests identify the user by the session cookie alone, unlike the login, which
  // carries the Basic credential.
  for (int i : {2, 3}) {
    EXPECT_EQ(all[i].method, "GET");
    EXPECT_FALSE(all[i].hasHeader("Authorization"));
    EXPECT_FALSE(all[i].hasHeader("Content-Type"));
    EXPECT_TRUE(all[i].header("Cookie").startsWith("_tessel_session_id=" + token));
  }

  EXPECT_EQ(notes.last("ZC_LOGIN_RESPONSE").value("success"), true);
  EXPECT_EQ(p->GetZelcorUserTesselID().toLongLong(), userId);
  EXPECT_EQ(p->GetUserName().value_or(""), "Ann");
  EXPECT_EQ(UserManger::sharedInstance()->getCurrentuser()->userEmail, kEmail);
  EXPECT_FALSE(UserManger::sharedInstance()->getCurrentuser()->allowedStorage.isEmpty());
  EXPECT_EQ(fileEvents, (QStringList{"total 0", "files 0"})) << "total before the page";
  EXPECT_EQ(notes.count("FILE_LIST_UPDATED"), 1);
  EXPECT_TRUE(errorAlerts.isEmpty());
}

TEST_F(ServiceStandin, LoginRefusedByTheServerPostsItsMessageAndSendsNothingMore) {
  Notes notes({"ZC_LOGIN_RESPONSE"});
  p->ZCLogin_Password_deviceToken_deviceUDID_implicitLogin(
      kEmail, KorvelServiceProvider::EncryptPasswordForLogin("wrong"), "", "", false);
  ASSERT_TRUE(notes.waitFor("ZC_LOGIN_RESPONSE"));
  // Settling after the refusal gives a post-login that was started by mistake the time to show up
  // in the request count.
  ASSERT_TRUE(settle());
  const QVariantMap info = notes.last("ZC_LOGIN_RESPONSE");
  // The QVariant itself is compared. A missing key gives an invalid value, which is not equal to
  // false, whereas toBool() would read it as false and let the check pass.
  EXPECT_EQ(info.value("success"), false);
  EXPECT_FALSE(info.value("message").toString().isEmpty());
  EXPECT_EQ(info.value("error_code").toInt(), 1000);
  EXPECT_EQ(server->requests().size(), 1) << "no post-login";
  EXPECT_FALSE(p->GetZelcorSessionID());
}

// The request and answer lines reach console.log (standard error once the
// logger has redirected it), with every secret masked.
TEST_F(ServiceStandin, RequestAndAnswerLinesReachTheConsoleLogMasked) {
  Logger &logger = Logger::sharedInstance();
  // The redirection has to be on before the sign-in, whose requests write the lines, and off again
  // before the file is read.
  logger.redirectConsoleLogToApplicationDirectory();
  signIn();
  logger.stopredirectConsoleLogToApplicationDirectory();
  QFile console(Logger::getConsolFilePath());
  ASSERT_TRUE(console.open(QIODevice::ReadOnly));
  const QByteArray text = console.readAll();
  // These lines have to be there first: on an empty log the search for secrets below would find
  // nothing and prove nothing.
  for (const char *wanted : {"Request START", "/api/login.json", "/api/post_login.json",
                             "responseString ==>", "Response END"})
    EXPECT_TRUE(text.contains(wanted)) << wanted;
  const QString token = p->GetZelcorSessionID().value_or("");
  ASSERT_FALSE(token.isEmpty());
  // The password is looked for both in plain and in encrypted form, next to the session id and the
  // credential of the Authorization header.
  for (const QString &secret :
       {kPassword, token, KorvelServiceProvider::EncryptPasswordForLogin(kPassword),
        ServiceSettings::basicCredential()})
    EXPECT_FALSE(text.contains(secret.toUtf8())) << secret.toStdString();
}

// ------------------------------------------------- every operation on the wire

struct Operation {
  const char *label;
  // Starts the operation on the provider. The id is that of the file uploaded before the loop;
  // rows that concern no file ignore it.
  std::function<void(KorvelServiceProvider *, qint64 fileId)> start;
  QString method;
  QString path; // "%1": the file id
  QString query;
  QString body; // JSON, "%1": the file id; "" none
  bool cookie;  // carries the session cookie
  // The recorder of the row listens to this name only, and the row fails when it does not arrive.
  QString notification;
  // Only the presence of these keys is checked, not their values. The list is empty where the
  // table asks for nothing in particular.
  QStringList keys; // userInfo keys the window reads
};

TEST_F(ServiceStandin, EachOperationSendsItsRequestAndPostsItsNotification) {
  signIn();
  // Tags, rename and delete need a file that really exists on the server, because here the server
  // gives its own answers and no fault is injected.
  const qint64 fileId = uploadOne();
  ASSERT_GT(fileId, 0);
  const QString app = p->hooks.appVersion ? p->hooks.appVersion() : QString();
  // The rows run in this order in one session and build on each other. Delete stands last because
  // tags and rename use the same file, and the password change really alters the account, so a row
  // that needs the old password must come before it.
  const std::vector<Operation> ops = {
      {"sign-up",
       [](auto *s, qint64) {
         // The domain goes out as kv_domain_url next to the name. The row after this one gives
         // only an e-mail address, and as whole objects are compared it also proves that both
         // fields are then left out rather than sent empty.
         s->SignUpWithEmailAndDomain_domain_andName("new@acme-co.test", "acmeco", "New");
       },
       "POST",
       "/api/domain/signup.json",
       "",
       R"({"qv_request":{"api_key":"Korvel","email":"new@acme-co.test","client_id":"mac","kv_domain_url":"acmeco","name":"New"}})",
       true,
       "SIGNUP_RESPONSE",
       {"success_type", "domain_url"}},
      {"sign-up e-mail only",
       [](auto *s, qint64) { s->SignUp("solo@acme-co.test"); },
       "POST",
       "/api/domain/signup.json",
       "",
       R"({"qv_request":{"api_key":"Korvel","email":"solo@acme-co.test","client_id":"mac"}})",
       true,
       "SIGNUP_RESPONSE",
       {"success_type"}},
      {"domain lookup",
       [](auto *s, qint64) { s->getDomainWithEmail(kEmail); },
       "POST",
       "/api/domain/signup/available_domain_for_email.json",
       "",
       QStringLiteral(R"({"qv_request":{"user":{"email":"%1"}}})").arg(kEmail),
       true,
       "GET_DOMAIN",
       {"domain_url"}},
      {"forgot password",
       [](auto *s, qint64) { s->ForgotPassword_andIteration(kEmail, 0); },
       "POST",
       "/api/forgot_password_kor_vel.json",
       "",
       QStringLiteral(R"({"qv_request":{"user":{"email":"%1"}}})").arg(kEmail),
       true,
       "FORGOT_PASSWORD_RESPONSE",
       {}},
      {"file list page",
       [](auto *s, qint64) { s->getFileListWithDocType_AndPageIndex_isAscending(1, 2, true); },
       "GET",
       "/api/folders/KORVEL/files.json",
       "list_view=1&filter=4&order_by=updated_at&order=asc&page=2&limit=50",
       "",
       true,
       "FILE_LIST_UPDATED",
       {}},
      {"file list other kinds",
       [](auto *s, qint64) { s->getFileListWithDocType_AndPageIndex_isAscending(7, 1, false); },
       "GET",
       "/api/folders/KORVEL/files.json",
       "list_view=1&filter=0,1,2,3,5,7,8&order_by=updated_at&order=desc&page=1&limit=50",
       "",
       true,
       "FILE_LIST_UPDATED",
       {}},
      {"tags",
       [](auto *s, qint64 id) { s->updateTagsWithId_andTags(QString::number(id), "red,blue"); },
       "POST",
       "/api/v2/files/%1/save_tags.json",
       "",
       R"({"qv_request":{"api_key":"BrightRelay","tags":"red,blue","client_id":"mac"}})",
       true,
       "FILE_TAGS_UPDATED",
       {"fileId", "tags"}},
      {"rename",
       [](auto *s, qint64 id) { s->updateFilenameWithId_andName(QString::number(id), "Renamed"); },
       "PUT",
       "/api/files/%1.json",
       "",
       R"({"qv_request":{"file":{"api_key":"BrightRelay","name":"Renamed","client_id":"mac"}}})",
       true,
       "KEY_FILE_NAME_UPDATED",
       {"fileId", "fileName"}},
      {"account data",
       [](auto *s, qint64) { s->getUserPromotData(); },
       "GET",
       "/api/users/promote_korvel.json",
       "",
       "",
       true,
       "USER_STORAGE_UPDATED",
       {}},
      {"version check",
       [](auto *s, qint64) { s->checkForUpdateImplicit(false); },
       "POST",
       "/api/version.json",
       "",
       "",
       true,
       "VERSION_UPDATE_RESPONSE",
       {"app_version", "greater_version_found", "force_update", "url", "message"}},
      {"change password",
       [](auto *s, qint64) {
         // The new password comes first and the old one second. Both are passed as Base64 of their
         // bytes, and the expected body is built with the same conversion.
         s->changePasswordWithNewPassword_andOldPassword(
             QString::fromLatin1(QByteArray("New-pass-2").toBase64()),
             QString::fromLatin1(kPassword.toUtf8().toBase64()));
       },
       "PUT",
       "/api/users/change_password.json",
       "",
       QStringLiteral(
           R"({"qv_request":{"user":{"new_password":"%1","old_password":"%2","api_key":"BrightRelay"}}})")
           .arg(QString::fromLatin1(QByteArray("New-pass-2").toBase64()),
                QString::fromLatin1(kPassword.toUtf8().toBase64())),
       true,
       "change_password",
       {"success"}},
      {"delete",
       [](auto *s, qint64 id) {
         // The index path is meant for the window: it comes back in the notification, while the
         // request itself has no body.
         s->deleteUploadWithId_andIndexPath(QString::number(id), QVariant(QList<QVariant>{0, 3}));
       },
       "DELETE",
       "/api/files/%1.json",
       "",
       "",
       true,
       "FILE_DELETED",
       {"UploadID", "IndexPath"}},
  };
  // Read once and used for all rows, so the loop also shows that none of the operations, the
  // password change included, replaces the session.
  const QString token = *p->GetZelcorSessionID();
  for (const Operation &op : ops) {
    SCOPED_TRACE(op.label);
    // Needed for each row, since several share a path: both sign-ups, both file lists, and rename
    // with delete. Without it the check for exactly one request would count the previous row's.
    server->clearRequests();
    Notes notes({op.notification});
    op.start(p, fileId);
    ASSERT_TRUE(notes.waitFor(op.notification));
    ASSERT_TRUE(settle());
    // The placeholder is looked for first because arg on a text without one prints a warning.
    const QString path = op.path.contains("%1") ? op.path.arg(fileId) : op.path;
    const RecordedRequest r = only(path);
    EXPECT_EQ(r.method, op.method);
    EXPECT_EQ(r.host, server->host());
    // Traced through the list rows: kind 1, page 2, ascending gives filter=4, order=asc and
    // page=2, while kind 7 gives all the numbers from 0 to 8 except 4 and 6.
    EXPECT_EQ(r.query, op.query);
    EXPECT_TRUE(r.hasHeader("transaction_id"));
    if (op.cookie) {
      EXPECT_TRUE(r.header("Cookie").startsWith("_tessel_session_id=" + token));
    }
    // The Basic credential and the content type belong to POST alone. A PUT sends neither,
    // although its body is JSON too, as the rename and password rows show.
    if (op.method == "POST") {
      EXPECT_EQ(r.header("Content-Type"), "application/json");
      EXPECT_EQ(r.header("Accept"), "text/*");
      EXPECT_EQ(r.header("Authorization"), "Basic " + ServiceSettings::basicCredential());
      EXPECT_EQ(r.header("Content-Length").toLongLong(), r.bodySize);
    } else {
      EXPECT_FALSE(r.hasHeader("Authorization"));
      EXPECT_FALSE(r.hasHeader("Content-Type"));
    }
    if (!op.body.isEmpty()) {
      // The version check is a POST whose row names no body, because it holds values of the
      // machine. Neither branch applies to it, and the test after this one looks at its fields.
      EXPECT_EQ(r.jsonBody(), json(op.body.toUtf8())) << r.body.toStdString();
    } else if (op.method != "POST") {
      EXPECT_EQ(r.bodySize, 0);
    }
    EXPECT_EQ(r.status, 200);
    const QVariantMap info = notes.last(op.notification);
    for (const QString &key : op.keys)
      EXPECT_TRUE(info.contains(key))
          << key.toStdString() << " in " << op.notification.toStdString();
    // The list is not emptied between the rows, so an alert raised in one row fails the later ones
    // as well; the first trace is the one to look at.
    EXPECT_TRUE(errorAlerts.isEmpty()) << errorAlerts.join("|").toStdString();
  }
  // What the windows receive carries the request's own values.
  EXPECT_TRUE(information.size() >= 1) << "the forgot-password message is shown, as a success";
}

TEST_F(ServiceStandin, VersionCheckSendsTheDeviceAndAccountFields) {
  signIn();
  // Set after the sign-in and before the check, so that the app_version sent is a known value and
  // not that of the build.
  p->hooks.appVersion = [] { return QStringLiteral("3.4.5"); };
  // Both names are recorded because the flag chooses between them: true posts the implicit one,
  // false the other, as in the table of operations. The count of 0 below shows that only one is
  // posted.
  Notes notes({"IMPLICIT_VERSION_UPDATE_RESPONSE", "VERSION_UPDATE_RESPONSE"});
  p->checkForUpdateImplicit(true);
  ASSERT_TRUE(notes.waitFor("IMPLICIT_VERSION_UPDATE_RESPONSE"));
  EXPECT_EQ(notes.count("VERSION_UPDATE_RESPONSE"), 0);
  const QJsonObject check = only("/api/version.json")
                                .jsonBody()
                                .value("qv_request")
                                .toObject()
                                .value("check_for_upgrade")
                                .toObject();
  EXPECT_EQ(check.value("app_type").toString(), "Korvel for Mac");
  EXPECT_EQ(check.value("mac_id").toString(), p->GetDeviceUDID());
  EXPECT_EQ(check.value("email_id").toString(), kEmail);
  EXPECT_EQ(check.value("domain_url").toString(), server->host());
  EXPECT_EQ(check.value("app_version").toString(), "3.4.5");
  // Only presence is checked, as the value depends on the machine that runs the test.
  EXPECT_TRUE(check.contains("os_version"));
}

// ----------------------------------------------------- server error answers

TEST_F(ServiceStandin, ServerErrorAnswersReachTheWindowsInTheirOwnForm) {
  signIn();
  // Code 1000 marks a message meant for the user: "Nope here" reaches the notification or an alert
  // in most rows that use this answer.
  const QByteArray error1000 =
      R"({"qv_errors":{"error":{"message":"Nope here","error_code":1000,"code":1000}}})";
  struct Case {
    const char *label;
    QString path;
    std::function<void()> start;
    QString notification;
    // Compared key by key, so the notification may hold more than this. An empty map, as in the
    // sign-up row, leaves only the count and the alerts to check.
    QVariantMap expected;    // userInfo entries
    QStringList shown;       // application alerts
    QStringList errors = {}; // error alerts of the failure handling
    QByteArray body = {};    // the answer; error1000 when empty
  };
  const QString general = KorvelServiceProvider::generalErrorMessage();
  // The contrast to code 1000. With 42 the text "Raw server text" must not reach the user; the
  // general message is shown in its place.
  const QByteArray error42 =
      R"({"qv_errors":{"error":{"message":"Raw server text","error_code":42,"code":42}}})";
  // The file id 5 is just a part of the path, since the injected answer takes the place of the
  // server's own. Each operation has its own way to report: delete keeps its usual notification
  // name with success false and hands back the id and index path, tags and rename post a separate
  // error name, and the domain lookup replaces the server's text with a fixed one, compared letter
  // by letter.
  const std::vector<Case> cases = {
      {"tags",
       "/api/v2/files/5/save_tags.json",
       [&] { p->updateTagsWithId_andTags("5", "a"); },
       "FILE_TAGS_UPDATE_ERROR",
       {{"message", "Nope here"}},
       {}},
      {"tags, another code",
       "/api/v2/files/5/save_tags.json",
       [&] { p->updateTagsWithId_andTags("5", "a"); },
       "FILE_TAGS_UPDATE_ERROR",
       {{"success", false}},
       {},
       {general},
       error42},
      {"rename",
       "/api/files/5.json",
       [&] { p->updateFilenameWithId_andName("5", "x"); },
       "KEY_FILE_NAME_UPDATE_ERROR",
       {{"message", "Nope here"}},
       {}},
      {"rename without a message",
       "/api/files/5.json",
       [&] { p->updateFilenameWithId_andName("5", "x"); },
       "KEY_FILE_NAME_UPDATE_ERROR",
       {{"success", false}},
       {},
       {general},
       R"({"qv_errors":{"error":{"error_code":42}}})"},
      {"delete",
       "/api/files/5.json",
       [&] { p->deleteUploadWithId_andIndexPath("5", 3); },
       "FILE_DELETED",
       {{"success", false}, {"UploadID", "5"}, {"IndexPath", 3}},
       {},
       {"Nope here"}},
      {"delete, another code",
       "/api/files/5.json",
       [&] { p->deleteUploadWithId_andIndexPath("5", 3); },
       "FILE_DELETED",
       {{"success", false}, {"UploadID", "5"}},
       {},
       {general},
       error42},
      {"domain lookup",
       "/api/domain/signup/available_domain_for_email.json",
       [&] { p->getDomainWithEmail("x@y.test"); },
       "DOMAIN_NOT_AVAILABLE",
       {{"Error", "Please enter domail URL."}},
       {"Please enter domail URL."}},
      {"sign-up",
       "/api/domain/signup.json",
       [&] { p->SignUp("x@y.test"); },
       "SIGNUP_RESPONSE",
       {},
       {"Nope here"}},
      {"file list",
       "/api/folders/KORVEL/files.json",
       [&] { p->getFileList(); },
       "FILE_LIST_UPDATED",
       {{"success", false}},
       {"Nope here"}},
      {"account data",
       "/api/users/promote_korvel.json",
       [&] { p->getUserPromotData(); },
       "USER_STORAGE_UPDATED",
       {{"success", false}},
       {"Nope here"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    alerts.clear();
    errorAlerts.clear();
    Fault f;
    f.body = c.body.isEmpty() ? error1000 : c.body;
    server->injectFault(c.path, f);
    Notes notes({c.notification});
    c.start();
    // Settles instead of waiting for the notification, so that a second one would have arrived too
    // before the count is compared with 1.
    ASSERT_TRUE(settle());
    ASSERT_EQ(notes.count(c.notification), 1);
    const QVariantMap info = notes.last(c.notification);
    for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it)
      EXPECT_EQ(info.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(alerts, c.shown);
    EXPECT_EQ(errorAlerts, c.errors);
  }
}

TEST_F(ServiceStandin, SuspendedDomainLogsOutAndShowsTheLoginWindow) {
  signIn();
  QStringList calls;
  // Both hooks write to one list, which makes their order visible: the logout has to come before
  // the login window. They refer to a local variable, so the request must be settled before the
  // test ends.
  p->hooks.logoutUser = [&] { calls << "logout"; };
  p->hooks.showLoginWindow = [&] { calls << "login window"; };
  Fault f;
  // Here error_code is a text and not a number, so the client has to recognise it in that form.
  f.body =
      R"({"qv_errors":{"error":{"message":"Domain suspended.","error_code":"DOMAIN_SUSPENDED"}}})";
  server->injectFault("/api/folders/KORVEL/files.json", f);
  p->getFileList();
  ASSERT_TRUE(settle());
  EXPECT_EQ(calls, (QStringList{"logout", "login window"}));
  EXPECT_EQ(alerts, QStringList{"Domain suspended."});
}

TEST_F(ServiceStandin, ForgotPasswordTriesTheNextHostOnAServerError) {
  // Attempts 0 and 1 go to the product and hub hosts (both this server);
  // the second error ends the chain only at attempt 2, whose tenant host
  // does not exist here, so attempt 1 is answered and stops it instead.
  Fault f;
  f.body = R"({"qv_errors":{"error":{"message":"Unknown address","error_code":404}}})";
  // Unless its count is set, a fault is used up by one request: the first attempt gets this error
  // and the second the server's real answer, which gives the two requests counted below. Tests
  // that need it to last set the count to -1.
  server->injectFault("/api/forgot_password_kor_vel.json", f);
  Notes notes({"FORGOT_PASSWORD_RESPONSE"});
  p->ForgotPassword_andIteration(kEmail, 0);
  ASSERT_TRUE(notes.waitFor("FORGOT_PASSWORD_RESPONSE"));
  ASSERT_TRUE(settle());
  EXPECT_EQ(requestsTo("/api/forgot_password_kor_vel.json").size(), 2);
  EXPECT_EQ(information.size(), 1) << "the second attempt's success message";
  EXPECT_TRUE(alerts.isEmpty()) << "a success is not shown as an error";
}

// ------------------------------------------------------------------- queue

TEST_F(ServiceStandin, TwoStartersRunInOrderWithOneInFlight) {
  signIn();
  Fault slow;
  // The look at 350 ms falls halfway into this delay. The first request is then still unanswered,
  // so the second must not have reached the server yet.
  slow.delayMs = 700;
  server->injectFault("/api/users/promote_korvel.json", slow);
  Notes notes({"USER_STORAGE_UPDATED", "FILE_LIST_UPDATED"});
  p->getUserPromotData();
  p->getFileList();
  // The count covers the request in flight as well as the one waiting behind it.
  EXPECT_EQ(p->NoIfCallsInProgress(), 2);
  QTest::qWait(350);
  EXPECT_TRUE(requestsTo("/api/folders/KORVEL/files.json").isEmpty()) << "the second waits";
  ASSERT_TRUE(settle());
  const auto all = server->requests();
  ASSERT_EQ(all.size(), 2);
  EXPECT_EQ(all[0].path, "/api/users/promote_korvel.json");
  EXPECT_EQ(all[1].path, "/api/folders/KORVEL/files.json");
  // Compared as numbers, since as text "10" would come before "9".
  EXPECT_LT(all[0].header("transaction_id").toInt(), all[1].header("transaction_id").toInt());
  ASSERT_EQ(notes.seen.size(), 2);
  EXPECT_EQ(notes.seen[0].first, "USER_STORAGE_UPDATED");
  EXPECT_EQ(notes.seen[1].first, "FILE_LIST_UPDATED");
}

TEST_F(ServiceStandin, ExpiredSessionSignsInSilentlyOnceAndRetriesTheRequest) {
  signIn();
  const QString oldToken = *p->GetZelcorSessionID();
  // Only the server forgets the session. The client still holds the old id and learns of it from
  // the 401 answer to its next request.
  server->expireSessions();
  Notes notes({"FILE_LIST_UPDATED", "ZC_LOGIN_RESPONSE"});
  // Kind 2 is asked for as filter=6, which sets this request apart from the list a login loads by
  // itself, whose filter starts with 0,1,2.
  p->getFileListWithDocType_AndPageIndex_isAscending(2, 1, false);
  // Waits for a successful list, because waitFor would be content with the first notification
  // whatever it says.
  ASSERT_TRUE(waitUntil(
      [&] {
        return notes.count("FILE_LIST_UPDATED") > 0 &&
               notes.last("FILE_LIST_UPDATED").value("success").toBool();
      },
      15000));
  ASSERT_TRUE(settle());
  EXPECT_EQ(requestsTo("/api/login.json").size(), 1);
  const auto lists = requestsTo("/api/folders/KORVEL/files.json");
  // Collects the answers to this one page in order: 401 for the expired session, then 200 after
  // the login. The ampersand in the search text keeps it from matching a longer filter.
  QList<int> statuses;
  for (const auto &r : lists)
    if (r.query.contains("filter=6&"))
      statuses << r.status;
  EXPECT_EQ(statuses, (QList<int>{401, 200})) << "the same page is asked again after the login";
  const QString newToken = *p->GetZelcorSessionID();
  EXPECT_NE(newToken, oldToken);
  EXPECT_TRUE(lists.last().header("Cookie").startsWith("_tessel_session_id=" + newToken));
  const QJsonObject user = requestsTo("/api/login.json")[0]
                               .jsonBody()
                               .value("qv_request")
                               .toObject()
                               .value("user")
                               .toObject();
  EXPECT_EQ(user.value("username").toString(), kEmail);
  EXPECT_EQ(user.value("password").toString(),
            KorvelServiceProvider::EncryptPasswordForLogin(kPassword));
  EXPECT_TRUE(p->isImplicitLogin);
  EXPECT_TRUE(errorAlerts.isEmpty()) << errorAlerts.join("|").toStdString();
}

TEST_F(ServiceStandin, FailingSilentLoginEndsWithAClearErrorAndNoLoop) {
  signIn();
  server->expireSessions();
  // The stored password no longer fits the account, so the silent login is really sent and then
  // refused by the server.
  ASSERT_TRUE(p->SetStoredPassword("no-longer-valid"));
  Notes notes({"FILE_LIST_UPDATED", "ZC_LOGIN_RESPONSE"});
  p->getFileList();
  ASSERT_TRUE(notes.waitFor("FILE_LIST_UPDATED"));
  ASSERT_TRUE(settle());
  // A loop could start its next round only after the queue has run empty, so there is an extra
  // wait before the logins are counted.
  QTest::qWait(500);
  EXPECT_EQ(requestsTo("/api/login.json").size(), 1) << "one attempt, no loop";
  EXPECT_EQ(requestsTo("/api/folders/KORVEL/files.json").size(), 1);
  EXPECT_EQ(notes.last("ZC_LOGIN_RESPONSE").value("success"), false);
  const QVariantMap failed = notes.last("FILE_LIST_UPDATED");
  EXPECT_EQ(failed.value("success"), false);
  EXPECT_FALSE(failed.value("message").toString().isEmpty());

  // A login that is itself refused with 401 ends the same way, with an alert.
  server->clearRequests();
  errorAlerts.clear();
  Fault refused;
  // 401 is also the answer that sets off a silent login, so a login refused this way must not lead
  // to another one. With the count at -1 each further login would be refused too, and a loop would
  // show as more than one request.
  refused.status = 401;
  refused.body = R"({"qv_errors":{"error":{"message":"no","error_code":401}}})";
  refused.count = -1;
  server->injectFault("/api/login.json", refused);
  Notes again({"FILE_LIST_UPDATED", "ZC_LOGIN_RESPONSE"});
  p->getFileList();
  ASSERT_TRUE(again.waitFor("FILE_LIST_UPDATED"));
  ASSERT_TRUE(settle());
  QTest::qWait(500);
  EXPECT_EQ(requestsTo("/api/login.json").size(), 1);
  // A refused challenge: 401, or -1012 when the transport reports it as such.
  EXPECT_TRUE(
      KorvelServiceProvider::isReloginCode(again.last("ZC_LOGIN_RESPONSE").value("code").toInt()));
  ASSERT_EQ(errorAlerts.size(), 1);
  EXPECT_TRUE(errorAlerts[0].contains("sign you in")) << errorAlerts[0].toStdString();
}

// The one silent sign-in: what it needs before it sends anything, and which
// password it sends (this run's sign-in first, else the keyring's).
TEST_F(ServiceStandin, SilentSignInDecidesOnceWhatItNeedsAndWhichPassword) {
  // Each row sets up all the conditions and names the expected result of the call. The rows for
  // network, server and user have both passwords, so the refusal can come only from the one thing
  // they lack. In the row with two different passwords the one sent must be that of this run, not
  // "older-pass".
  const struct {
    const char *name;
    bool reachable, server, user;
    QString session, keyring;
    SilentSignIn start;
    QString sent; // the password of the login, when one is sent
  } rows[] = {
      {"offline", false, true, true, kPassword, kPassword, SilentSignIn::NoNetwork, {}},
      {"no server", true, false, true, kPassword, kPassword, SilentSignIn::NoServer, {}},
      {"no user", true, true, false, kPassword, kPassword, SilentSignIn::NoUser, {}},
      {"no password", true, true, true, {}, {}, SilentSignIn::NoPassword, {}},
      {"remember me off", true, true, true, kPassword, {}, SilentSignIn::Started, kPassword},
      {"keyring only", true, true, true, {}, kPassword, SilentSignIn::Started, kPassword},
      // The keyring may hold an older password; this run's sign-in is right.
      {"both", true, true, true, kPassword, "older-pass", SilentSignIn::Started, kPassword},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    server->clearRequests();
    bool reachable = r.reachable;
    // The hook refers to a variable of this loop round; the next round replaces it, and it is
    // cleared after the loop.
    p->hooks.isReachable = [&reachable] { return reachable; };
    p->SetServerURL(r.server ? std::optional<QString>(server->host()) : std::nullopt);
    p->SetUserID(r.user ? std::optional<QString>(kEmail) : std::nullopt);
    p->SetSessionPassword(r.session);
    // An empty entry in the table means that nothing is stored, which the provider expects as
    // nullopt.
    p->SetStoredPassword(r.keyring.isEmpty() ? std::nullopt : std::optional<QString>(r.keyring));

    // Gets one entry per callback, so its size shows how many callers were told and its values
    // what they were told.
    QList<bool> ended;
    const auto done = [&ended](bool ok, const QString &) { ended << ok; };
    EXPECT_EQ(p->signInSilently(done), r.start);
    if (r.start != SilentSignIn::Started) {
      EXPECT_FALSE(p->isSilentSignInPending());
      ASSERT_TRUE(settle());
      EXPECT_TRUE(requestsTo("/api/login.json").isEmpty());
      // A caller that gets anything but Started must act on the returned value, because its
      // callback is not called.
      EXPECT_TRUE(ended.isEmpty()) << "told only when it was started";
      continue;
    }
    // A second caller waits for the same sign-in.
    EXPECT_EQ(p->signInSilently(done), SilentSignIn::Started);
    // Both callers must be told, yet only one login may be on the wire, which is checked below.
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 2; }, 15000));
    EXPECT_EQ(ended, (QList<bool>{true, true}));
    ASSERT_TRUE(settle());
    const auto logins = requestsTo("/api/login.json");
    ASSERT_EQ(logins.size(), 1);
    const QJsonObject user =
        logins[0].jsonBody().value("qv_request").toObject().value("user").toObject();
    EXPECT_EQ(user.value("username").toString(), kEmail);
    EXPECT_EQ(user.value("password").toString(),
              KorvelServiceProvider::EncryptPasswordForLogin(r.sent));
    EXPECT_TRUE(p->GetZelcorSessionID().has_value());
  }
  p->hooks.isReachable = nullptr;
}

// With "remember me" off nothing is in the keyring: a request refused for an
// expired session signs in with this run's password and is run again.
TEST_F(ServiceStandin, ExpiredSessionSignsInWithThisRunsPasswordWhenNothingIsRemembered) {
  signIn();
  // Empties the stored entry, so that the password of this run, set next, is the only one a silent
  // login can find.
  p->SetStoredPassword(std::nullopt);
  p->SetSessionPassword(kPassword);
  server->expireSessions();
  Notes notes({"FILE_LIST_UPDATED"});
  p->getFileList();
  ASSERT_TRUE(notes.waitFor("FILE_LIST_UPDATED"));
  ASSERT_TRUE(settle());
  EXPECT_EQ(notes.last("FILE_LIST_UPDATED").value("success"), true);
  EXPECT_EQ(requestsTo("/api/login.json").size(), 1);
  EXPECT_TRUE(errorAlerts.isEmpty()) << errorAlerts.join("|").toStdString();
}

// A failed sign-in releases every request that waited for it, once.
TEST_F(ServiceStandin, AFailedSilentSignInReleasesEveryWaitingRequest) {
  signIn();
  p->SetStoredPassword(std::nullopt);
  p->SetSessionPassword("no-longer-valid");
  server->expireSessions();
  Notes notes({"FILE_LIST_UPDATED", "USER_STORAGE_UPDATED"});
  // Two requests are under way with a session the server no longer knows, and a direct caller
  // joins them, so three parties depend on one login.
  p->getFileList();
  p->getUserPromotData();
  // Started before the refusals arrive: both requests wait for this one.
  QList<bool> ended;
  EXPECT_EQ(p->signInSilently([&](bool ok, const QString &) { ended << ok; }),
            SilentSignIn::Started);
  ASSERT_TRUE(waitUntil([&] { return !ended.isEmpty(); }, 15000));
  ASSERT_TRUE(settle());
  // Leaves time for a late repeat, so that the counts of exactly one below mean something.
  QTest::qWait(300);
  EXPECT_EQ(ended, QList<bool>{false});
  EXPECT_EQ(requestsTo("/api/login.json").size(), 1);
  for (const char *name : {"FILE_LIST_UPDATED", "USER_STORAGE_UPDATED"}) {
    // One notification with success false for each request: neither was left waiting, and neither
    // was reported twice or run again after the failed login.
    EXPECT_EQ(notes.count(name), 1) << name;
    EXPECT_EQ(notes.last(name).value("success"), false) << name;
  }
  EXPECT_FALSE(p->isSilentSignInPending());
}

// ------------------------------------------------------------------ faults

TEST_F(ServiceStandin, FaultsEndInAFailureWithAClearMessage) {
  signIn();
  struct Case {
    const char *label;
    Fault fault;
    // The error_code expected in the notification. A positive one is the HTTP status or, for
    // malformed JSON, 303; the negative ones come from the transport, such as -1001 for the
    // timeout.
    int code;
    int timeoutSeconds = 20; // generous: a loaded machine answers late
  };
  Fault status500;
  status500.status = 500;
  // The body is valid JSON without an error in it, so the failure can come only from the status.
  status500.body = R"({"qv_response":{}})";
  Fault malformed;
  malformed.malformedJson = true;
  Fault late;
  // Used with a timeout of 1 second, so the answer would come 1.5 seconds too late.
  late.delayMs = 2500;
  Fault drop;
  drop.drop = true;
  // Each connection is dropped, not just the first, so a repeated attempt can't succeed.
  drop.count = -1;
  Fault cross;
  // The target is a path that this server would answer on its other address, so the failure must
  // come from the client declining to follow, not from a missing page.
  cross.redirectTo = server->alternateBaseUrl().toString() + "/api/users/promote_korvel.json";
  // About 50 KB on the wire that would decode to 48 MiB in memory.
  Fault bomb;
  // 48 << 20 is 50,331,648 spaces. qCompress puts a 4-byte length in front of its zlib data;
  // mid(4) cuts it off, which leaves the stream that the deflate encoding of HTTP calls for.
  bomb.body = qCompress(QByteArray(48 << 20, ' '), 9).mid(4);
  bomb.contentEncoding = "deflate";
  bomb.contentType = "application/octet-stream";
  const std::vector<Case> cases = {{"500", status500, 500},
                                   {"malformed JSON", malformed, 303},
                                   // Held past its timeout whatever the load.
                                   {"past the timeout", late, -1001, 1},
                                   {"dropped connection", drop, -1005},
                                   {"cross-origin redirect", cross, -1007},
                                   {"answer past the size cap", bomb, -1103}};
  const QString general = KorvelServiceProvider::generalErrorMessage();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // Needed because the dropped connection has no end of its own and would spill over into the
    // next case.
    server->clearFaults();
    server->clearRequests();
    errorAlerts.clear();
    server->injectFault("/api/users/promote_korvel.json", c.fault);
    // The timeout is a stored setting, so it is written before the request starts and set to 300
    // again after the loop.
    platform::UserDefaults::standard().setValue("ServiceRequestTimeoutSeconds", c.timeoutSeconds);
    Notes notes({"USER_STORAGE_UPDATED", "NO_INTERNET"});
    p->getUserPromotData();
    // 40 seconds is longer than the largest timeout in the table, 20, so the client's own limit
    // runs out first and its failure can be seen.
    ASSERT_TRUE(notes.waitFor("USER_STORAGE_UPDATED", 40000));
    const QVariantMap info = notes.last("USER_STORAGE_UPDATED");
    EXPECT_EQ(info.value("success"), false);
    EXPECT_EQ(info.value("error_code").toInt(), c.code);
    EXPECT_FALSE(info.value("message").toString().isEmpty());
    ASSERT_TRUE(settle());
    ASSERT_EQ(errorAlerts.size(), 1);
    // Whatever the cause, the user sees one alert with the same general text; only the code in the
    // notification tells the cases apart.
    EXPECT_EQ(errorAlerts[0], general);
    EXPECT_EQ(p->GetServerURL().value_or(""), server->host()) << "the saved domain stays";
  }
  // The other origin never saw the request.
  for (const auto &r : server->requests())
    EXPECT_NE(r.host, server->alternateHost());
  server->clearFaults();
  platform::UserDefaults::standard().setValue("ServiceRequestTimeoutSeconds", 300);
}

TEST_F(ServiceStandin, UnreachableNetworkPostsNoInternetAndSendsNothing) {
  signIn();
  // Set after the sign-in, which still needs the network. The server stays up, so an empty request
  // list shows that the client held the request back itself.
  p->hooks.isReachable = [] { return false; };
  Notes notes({"NO_INTERNET", "GET_DOMAIN"});
  p->getDomainWithEmail(kEmail);
  ASSERT_TRUE(notes.waitFor("NO_INTERNET"));
  ASSERT_TRUE(settle());
  EXPECT_EQ(notes.last("NO_INTERNET").value("success"), false);
  EXPECT_TRUE(server->requests().isEmpty());
  EXPECT_EQ(errorAlerts, QStringList{"No internet Connection."});
}

// ----------------------------------------------------------------- uploads

class UploadStandin : public ServiceStandin {
protected:
  // Signs in for each test because an upload puts the user id and the session id into its address.
  void SetUp() override {
    ServiceStandin::SetUp();
    ASSERT_TRUE(dir.isValid());
    signIn();
  }
  // Repeats a block of 65,536 bytes and cuts the last one to fit: 200,000 bytes are three whole
  // blocks and 3,392 bytes. As 31 is odd, the pattern runs through all 256 byte values, so the
  // content is not mistaken for text. The file is closed, and its data written out, when the
  // function returns.
  QString makeFile(const QString &name, qint64 size) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray block(1 << 16, 0);
    for (int i = 0; i < block.size(); ++i)
      block[i] = char(i * 31 + 7);
    for (qint64 done = 0; done < size; done += block.size())
      f.write(block.constData(), qMin<qint64>(block.size(), size - done));
    return f.fileName();
  }
  // Each test has its own fixture and so its own directory, which is removed together with its
  // files when the fixture is destroyed.
  QTemporaryDir dir;
};

TEST_F(UploadStandin, FileUploadRequestProgressAndResultDictionary) {
  // Large enough that the progress reports cannot all merge into one, even
  // when the server takes the bytes as fast as they come.
  constexpr qint64 kSize = qint64(24) << 20;
  const QString path = makeFile("report.pdf", kSize);
  FileAttachmentWrapper item;
  item.iFileStoragePath = path;
  item.iFileName = "report.pdf";
  item.iContentType = 4;
  // The stamp 42 ends the names that belong to this upload. The name without a number is posted as
  // well and carries the stamp inside its userInfo.
  Notes notes({"Uploading_Percent_Notification42", "Uploadng_Notfcaton42", "Uploadng_Notfcaton",
               "Uploadng_Failed_Notfcaton42"});
  AttachmentUploadManager::SharedInstance()->UploadItem_TimeStamp(&item, 42);
  ASSERT_TRUE(notes.waitFor("Uploadng_Notfcaton42"));

  const RecordedRequest r = only("/fu");
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.queryValue("attachment_type"), "FA");
  EXPECT_EQ(r.queryValue("folder_id"), "null");
  EXPECT_EQ(r.queryValue("brightRelay"), "Y");
  EXPECT_EQ(r.queryValue("convertVideo"), "N");
  EXPECT_EQ(r.queryValue("tessel_id"), QString::number(userId));
  EXPECT_EQ(r.queryValue("_tessel_session_id"), *p->GetZelcorSessionID());
  // The two ampersands in a row are part of the expected wire form. Reading single values would
  // not show them, so the raw text is searched.
  EXPECT_TRUE(r.query.contains("convertVideo=N&&tessel_id="));
  EXPECT_EQ(r.header("Content-Type"), "multipart/form-data; boundary=DEADBEEF");
  EXPECT_EQ(r.host, server->host());
  // An upload names its session in the query and sends neither of the headers that the other
  // requests use.
  EXPECT_FALSE(r.hasHeader("Authorization"));
  EXPECT_FALSE(r.hasHeader("Cookie"));
  ASSERT_EQ(r.parts.size(), 1);
  const QJsonObject part = r.parts[0].toObject();
  EXPECT_EQ(part.value("name").toString(), "pics");
  EXPECT_EQ(part.value("filename").toString(), "report.pdf");
  EXPECT_EQ(part.value("contentType").toString(), "application/pdf");
  EXPECT_EQ(part.value("size").toInteger(), kSize);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The hash of the file on disk is compared with the one the server made of the part it received,
  // which covers all 24 MiB.
  EXPECT_EQ(part.value("sha256").toString(),
            QString::fromLatin1(
                QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()));

  // Progress: rising percentages up to 100, sizes in KB.
  QList<float> percents;
  for (const auto &s : notes.seen)
    if (s.first == "Uploading_Percent_Notification42")
      percents << s.second.value("UPLOADNG_PERCENT").toFloat();
  // The sort check below would also hold for a single report or none, so at least two are required
  // first. Equal neighbours are allowed.
  ASSERT_GE(percents.size(), 2);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(percents.last(), 100.0f);
  const QVariantMap progress = notes.last("Uploading_Percent_Notification42");
  // The total is that of the whole request body, the multipart framing included. The division is
  // done on integers before the conversion: 25,167,000 bytes count as 24,577 KB and the rest is
  // dropped.
  EXPECT_EQ(progress.value("Total_KB").toFloat(), float(r.bodySize / 1024));
  // Fixes the stored type as well, since toFloat() would also accept a double or an integer.
  EXPECT_EQ(progress.value("Total_KB").typeId(), QMetaType::Float);

  const QVariantMap result = notes.last("Uploadng_Notfcaton42");
  EXPECT_EQ(result.value("success"), true);
  const QVariantMap dict = result.value("UPLOADING_RESPONSE_DICTIONARY").toMap();
  for (const char *key :
       {"FILE_ATTACH_ID", "FILE_PREVIEW_URL_RESP", "FILE_SHORT_URL_RESP", "FILE_MLINK", "publicUrl",
        "FILE_ATTACH_SIZE", "FILE_ATTACH_NAME", "FILE_ATTACH_CREATED", "FILE_ATTACH_CONTENT_TYPE",
        "STORAGE_URL", "FILE_ATTCH_ERROR"})
    EXPECT_TRUE(dict.contains(key)) << key;
  EXPECT_FALSE(dict.contains("FILE_VIDEO_URL_RESP")) << "not a video";
  EXPECT_FALSE(dict.contains("doc_type")) << "neither png nor mp4";
  EXPECT_GT(dict.value("FILE_ATTACH_ID").toLongLong(), 0);
  EXPECT_EQ(dict.value("FILE_ATTACH_SIZE").toLongLong(), kSize);
  EXPECT_EQ(dict.value("FILE_ATTACH_NAME").toString(), "report.pdf");
  const QVariantMap plain = notes.last("Uploadng_Notfcaton");
  EXPECT_EQ(plain.value("UPLOADNG_MESSAGE_ID").toLongLong(), 42);
  EXPECT_EQ(plain.value("UPLOADING_RESPONSE_DICTIONARY"),
            result.value("UPLOADING_RESPONSE_DICTIONARY"));
  EXPECT_EQ(notes.count("Uploadng_Failed_Notfcaton42"), 0);
  // The item may leave the manager's list only after the result has been posted, hence the wait.
  EXPECT_TRUE(waitUntil(
      [] { return AttachmentUploadManager::SharedInstance()->iUploadItems().isEmpty(); }));
}

// Bytes that hold the multipart delimiter arrive whole: the client picks
// another boundary for them.
TEST_F(UploadStandin, FilesHoldingTheDelimiterArriveWhole) {
  // In a multipart body a line made of two dashes and the boundary ends the part, so with the
  // usual boundary each of these files would be cut off at that place. The on-disk case has
  // 300,000 bytes on either side, which puts the delimiter deep inside the file; the last case has
  // it right at the start, where the end of the part's header supplies the line break before it.
  struct Case {
    const char *label;
    QByteArray bytes;
    bool fromDisk;
  } cases[] = {
      {"closing delimiter inside, in memory", "head\r\n--DEADBEEF--\r\ntail", false},
      {"next part's delimiter inside, on disk",
       QByteArray(300000, 'x') + "\r\n--DEADBEEF\r\nContent-Disposition: x\r\n\r\n" +
           QByteArray(300000, 'y'),
       true},
      {"delimiter first, on disk", "--DEADBEEF--\r\n" + QByteArray(1000, 'z'), true},
  };
  int stamp = 60;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    server->clearRequests();
    FileAttachmentWrapper item;
    item.iFileName = "held.bin";
    item.iContentType = 2;
    if (c.fromDisk) {
      QFile f(dir.filePath("held.bin"));
      // The cases on disk reuse one file name, so the file is truncated, and closed again so that
      // all its bytes are there before the upload reads it.
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(c.bytes);
      f.close();
      item.iFileStoragePath = f.fileName();
    } else {
      item.setIFileData(c.bytes);
    }
    // Counts up to 61, 62 and 63, so that a late notification of one case can't be taken for the
    // next.
    const QString name = "Uploadng_Notfcaton" + QString::number(++stamp);
    Notes notes({name});
    AttachmentUploadManager::SharedInstance()->UploadItem_TimeStamp(&item, stamp);
    ASSERT_TRUE(notes.waitFor(name));
    const QVariantMap dict = notes.last(name).value("UPLOADING_RESPONSE_DICTIONARY").toMap();
    EXPECT_EQ(dict.value("FILE_ATTACH_SIZE").toLongLong(), c.bytes.size());
    // A file is checked as it is sent: the first try stops short of the
    // delimiter (the server stores nothing of it), the last one carries it all.
    const auto sent = requestsTo("/fu");
    ASSERT_FALSE(sent.isEmpty());
    // With a single request the range is empty and nothing is checked, which is the case when no
    // second try was needed.
    for (const auto &early : sent.mid(0, sent.size() - 1))
      EXPECT_NE(early.status, 200);
    const RecordedRequest r = sent.last();
    EXPECT_EQ(r.status, 200);
    ASSERT_EQ(r.parts.size(), 1);
    EXPECT_EQ(r.parts[0].toObject().value("sha256").toString().toLatin1(),
              QCryptographicHash::hash(c.bytes, QCryptographicHash::Sha256).toHex());
    // Besides the hash of the part, the copy that the server stored is read back and compared.
    QFile stored(
        server->dataDir() +
        QStringLiteral("/blobs/%1/content").arg(dict.value("FILE_ATTACH_ID").toLongLong()));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE so that a mismatch does not print several hundred thousand
    // bytes.
    EXPECT_TRUE(stored.readAll() == c.bytes);
  }
}

TEST_F(UploadStandin, CancelStopsTheTransferAndPostsNothing) {
  // 256 MiB, so that the transfer is still running when the first progress report comes in and
  // there is something to cancel.
  const QString path = makeFile("big.zip", 256 << 20);
  FileAttachmentWrapper item;
  item.iFileStoragePath = path;
  item.iFileName = "big.zip";
  item.iContentType = 2;
  Notes notes(
      {"Uploading_Percent_Notification5", "Uploadng_Notfcaton5", "Uploadng_Failed_Notfcaton5"});
  auto *manager = AttachmentUploadManager::SharedInstance();
  manager->UploadItem_TimeStamp(&item, 5);
  ASSERT_TRUE(waitUntil([&] { return notes.count("Uploading_Percent_Notification5") > 0; }));
  manager->cancelUploadItem();
  EXPECT_TRUE(manager->iUploadItems().isEmpty());
  // Taken right after the cancel, so any report during the following 1.5 seconds raises the count.
  const int progressAtCancel = notes.count("Uploading_Percent_Notification5");
  QTest::qWait(1500);
  EXPECT_EQ(notes.count("Uploading_Percent_Notification5"), progressAtCancel)
      << "no progress after cancel";
  // A cancelled upload ends without a result: neither the success name nor the failure name is
  // posted.
  EXPECT_EQ(notes.count("Uploadng_Notfcaton5"), 0);
  EXPECT_EQ(notes.count("Uploadng_Failed_Notfcaton5"), 0);
  // The server saw the transfer end before the body was complete.
  ASSERT_TRUE(waitUntil([] { return !requestsTo("/fu").isEmpty(); }));
  const RecordedRequest r = requestsTo("/fu").last();
  EXPECT_NE(r.status, 200);
  EXPECT_LT(r.bodySize, qint64(256) << 20);
  manager->cancelUploadItem(); // an empty list: nothing
}

TEST_F(UploadStandin, ExpiredSessionAndAnswersWithoutAStoredFileReachTheWindow) {
  const QString path = makeFile("a.txt", 1000);
  FileAttachmentWrapper item;
  item.iFileStoragePath = path;
  item.iFileName = "a.txt";
  item.iContentType = 5;
  server->expireSessions();
  Notes notes({"Uploadng_Notfcaton-1", "Uploadng_Failed_Notfcaton-1", "Uploadng_Notfcaton"});
  AttachmentUploadManager::SharedInstance()->UploadItem_TimeStamp(&item, -1);
  ASSERT_TRUE(notes.waitFor("Uploadng_Notfcaton-1"));
  // An expired session is reported under the usual result name with success false, not under the
  // failure name, so a window has to look at the value and not just the name.
  EXPECT_EQ(notes.last("Uploadng_Notfcaton-1").value("success"), false);
  EXPECT_EQ(notes.count("Uploadng_Notfcaton"), 0) << "the plain result is not posted";
  AttachmentUploadManager::SharedInstance()->removeLastRequest();

  // Answers that did not store the file: never an upload, whatever they hold.
  const QByteArray record = R"({"status":200,"info":[{"id":9,"fileName":"a.txt","size":1000}]})";
  struct Case {
    const char *label;
    int status;        // HTTP status of the answer (0: no answer at all)
    QByteArray body;   // its body
    bool serverAnswer; // "success" of the failure: the server answered
  } cases[] = {
      {"html error page", 502, "<html>Bad gateway</html>", true},
      {"file record with HTTP 500", 500, record, true},
      {"\"status\" 500 with a file record", 200,
       R"({"status":500,"info":[{"id":9,"fileName":"a.txt"}]})", true},
      {"file id 0", 200, R"({"status":200,"info":[{"id":0,"fileName":"a.txt"}]})", true},
      {"\"status\" \"500\" as text", 200,
       R"({"status":"500","info":[{"id":9,"fileName":"a.txt"}]})", true},
      {"no \"status\" and no file id", 200, R"({"info":[{"fileName":"a.txt"}]})", true},
      {"dropped connection", 0, {}, false},
  };
  // Apart from the lost connection, each row breaks one condition for a stored file: a good HTTP
  // status, a "status" in the body that is no error, as number or text, and a file id above 0. Two
  // of them hold a complete record with id 9, which must not be enough.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    server->clearFaults();
    Fault f;
    // Holds for repeated requests too, so a second try can't turn the case into a success.
    f.count = -1;
    // 0 is no HTTP status but the mark in the table for a dropped connection.
    if (c.status == 0) {
      f.drop = true;
    } else {
      f.status = c.status;
      f.body = c.body;
      f.contentType = c.body.startsWith('{') ? "application/json" : "text/html";
    }
    server->injectFault("/fu", f);
    // A new recorder for each case hides the outer one and starts its counts at zero.
    Notes notes({"Uploadng_Notfcaton-1", "Uploadng_Failed_Notfcaton-1", "Uploadng_Notfcaton"});
    AttachmentUploadManager::SharedInstance()->UploadItem_TimeStamp(&item, -1);
    ASSERT_TRUE(notes.waitFor("Uploadng_Failed_Notfcaton-1"));
    const QVariantMap failed = notes.last("Uploadng_Failed_Notfcaton-1");
    // In this notification "success" does not speak of the upload: the 502 page gives true because
    // the server answered, the dropped connection gives false. The name is what says that the
    // upload failed.
    EXPECT_EQ(failed.value("success"), c.serverAnswer);
    EXPECT_FALSE(failed.value("message").toString().isEmpty());
    EXPECT_EQ(notes.count("Uploadng_Notfcaton-1"), 0);
    EXPECT_EQ(notes.count("Uploadng_Notfcaton"), 0);
    AttachmentUploadManager::SharedInstance()->removeLastRequest();
  }
  server->clearFaults();
}

// The service has answered stored uploads with and without "status": 200;
// both are successes, for every kind of file.
TEST_F(UploadStandin, StoredUploadsSucceedWithOrWithoutAStatusField) {
  struct Case {
    const char *name;
    int contentType;
    qint64 size;
  } cases[] = {{"shot.png", 0, 5000}, {"notes.txt", 5, 1000}, {"movie.mp4", 1, 300000}};
  qint64 stamp = 600;
  for (bool statusField : {true, false}) {
    ASSERT_TRUE(server->setUploadStatusField(statusField));
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (statusField ? " with status" : " without status"));
      FileAttachmentWrapper item;
      item.iFileStoragePath = makeFile(c.name, c.size);
      item.iFileName = c.name;
      item.iContentType = c.contentType;
      // The stamp is raised here and used as it is on the next line, so both names belong to the
      // same upload. The first case gets 601 and the last 606.
      const QString done = QStringLiteral("Uploadng_Notfcaton%1").arg(++stamp);
      const QString failed = QStringLiteral("Uploadng_Failed_Notfcaton%1").arg(stamp);
      Notes notes({done, failed});
      server->clearRequests();
      AttachmentUploadManager::SharedInstance()->UploadItem_TimeStamp(&item, stamp);
      // Waits for either outcome, so a failure ends the wait at once and its message is printed
      // below.
      ASSERT_TRUE(waitUntil([&] { return !notes.seen.isEmpty(); }, 30000));
      EXPECT_EQ(notes.count(failed), 0)
          << notes.last(failed).value("message").toString().toStdString();
      ASSERT_EQ(notes.count(done), 1);
      EXPECT_EQ(notes.last(done).value("success"), true);
      const QVariantMap dict = notes.last(done).value("UPLOADING_RESPONSE_DICTIONARY").toMap();
      EXPECT_GT(dict.value("FILE_ATTACH_ID").toLongLong(), 0);
      EXPECT_EQ(dict.value("FILE_ATTACH_SIZE").toLongLong(), c.size);
    }
  }
  // Puts back the server's setting, which the second round of the loop had turned off.
  ASSERT_TRUE(server->setUploadStatusField(true));
}

TEST_F(UploadStandin, RedirectsStayOnTheOriginAndTheCertificateIsChecked) {
  const QString path = makeFile("r.txt", 200000);
  FileAttachmentWrapper item;
  item.iFileStoragePath = path;
  item.iFileName = "r.txt";
  item.iContentType = 5;
  // The redirected request uses the address it is given, so the target has to carry the user and
  // session ids itself.
  const QString query = QStringLiteral("attachment_type=FA&tessel_id=%1&_tessel_session_id=%2")
                            .arg(userId)
                            .arg(*p->GetZelcorSessionID());
  auto *manager = AttachmentUploadManager::SharedInstance();

  Fault same;
  same.redirectTo = "/fu?" + query;
  server->injectFault("/fu", same);
  Notes followed({"Uploadng_Notfcaton11", "Uploadng_Failed_Notfcaton11"});
  manager->UploadItem_TimeStamp(&item, 11);
  ASSERT_TRUE(waitUntil([&] { return !followed.seen.isEmpty(); }));
  EXPECT_EQ(followed.last("Uploadng_Notfcaton11").value("success"), true);
  const auto both = requestsTo("/fu");
  // One request gets the redirect and the second reaches the target. The second must again be a
  // POST with the whole file, not a GET without a body.
  ASSERT_EQ(both.size(), 2);
  EXPECT_EQ(both[1].method, "POST");
  ASSERT_EQ(both[1].parts.size(), 1);
  EXPECT_EQ(both[1].parts[0].toObject().value("size").toInteger(), 200000)
      << "the body is sent again";

  // Removes the two requests above, so that the check for the other host looks only at what the
  // refused redirect caused.
  server->clearRequests();
  Fault cross;
  cross.redirectTo = server->alternateBaseUrl().toString() + "/fu?" + query;
  server->injectFault("/fu", cross);
  Notes refused({"Uploadng_Failed_Notfcaton12"});
  manager->UploadItem_TimeStamp(&item, 12);
  ASSERT_TRUE(refused.waitFor("Uploadng_Failed_Notfcaton12"));
  EXPECT_EQ(refused.last("Uploadng_Failed_Notfcaton12").value("success"), false);
  EXPECT_EQ(refused.last("Uploadng_Failed_Notfcaton12").value("error_code").toInt(), -1007);
  for (const auto &r : server->requests())
    EXPECT_NE(r.host, server->alternateHost());
  manager->removeLastRequest();

  // Without the stand-in's CA the server is not trusted: nothing is sent.
  auto &defaults = platform::UserDefaults::standard();
  // The path names a file that was never created, so the client has no certificate authority to
  // check the server's certificate against.
  defaults.setValue(settings::serviceExtraCaFile.key(), dir.filePath("none.pem"));
  server->clearRequests();
  Notes untrusted({"Uploadng_Failed_Notfcaton13"});
  manager->UploadItem_TimeStamp(&item, 13);
  // The outcome is kept in a variable, and the setting restored, before the ASSERT. A failure
  // there leaves the test at once and would otherwise leave the missing file set for what runs
  // next.
  const bool failed = untrusted.waitFor("Uploadng_Failed_Notfcaton13");
  defaults.setValue(settings::serviceExtraCaFile.key(), server->caFile());
  ASSERT_TRUE(failed);
  const int code = untrusted.last("Uploadng_Failed_Notfcaton13").value("error_code").toInt();
  // Either of the two codes is accepted for the failed certificate check.
  EXPECT_TRUE(code == -1202 || code == -1200) << code;
  EXPECT_TRUE(requestsTo("/fu").isEmpty());
  manager->removeLastRequest();
}

TEST_F(UploadStandin, MovieThumbnailGoesToTheMediaEndpoint) {
  const QString movie = dir.filePath("clip.mp4");
  QProcess ffmpeg;
  // Makes a real one-second clip of 320 by 240 pixels, as the thumbnail is taken from an actual
  // frame. The test needs ffmpeg to be found on the machine; if it can't be started the ASSERT
  // fails.
  ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc=size=320x240:rate=10", "-t", "1", "-pix_fmt", "yuv420p", movie});
  ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
  FileAttachmentWrapper video;
  video.iFileStoragePath = movie;
  video.iFileName = "clip.mp4";
  video.iContentType = 1;
  Notes notes({"Uploadng_Notfcaton3", "THUMBNAIL_UPLOADED"});
  AttachmentUploadManager::SharedInstance()->UploadItem_TimeStamp(&video, 3);
  ASSERT_TRUE(notes.waitFor("Uploadng_Notfcaton3"));
  const QVariantMap dict =
      notes.last("Uploadng_Notfcaton3").value("UPLOADING_RESPONSE_DICTIONARY").toMap();
  EXPECT_EQ(dict.value("doc_type").toInt(), 6);
  EXPECT_TRUE(dict.contains("FILE_VIDEO_URL_RESP"));
  const qint64 id = dict.value("FILE_ATTACH_ID").toLongLong();
  ASSERT_GT(id, 0);

  QString error;
  // The thumbnail item belongs to the caller, so the unique_ptr has to live until the upload below
  // is over. It is null on failure, with the reason in error.
  std::unique_ptr<FileAttachmentWrapper> thumb(
      MovieThumbnail::createThumbnailItem(movie, QString::number(id), 0, nullptr, &error));
  ASSERT_TRUE(thumb) << error.toStdString();
  server->clearRequests();
  AttachmentUploadManager::SharedInstance()->UploadItem_TimeStamp(thumb.get(), -1);
  ASSERT_TRUE(notes.waitFor("THUMBNAIL_UPLOADED"));
  // The path holds the id in hexadecimal with at least two digits, while the file name holds it in
  // decimal: id 26 goes to /media/1a as 26.png, and id 7 to /media/07.
  const RecordedRequest r = only(QStringLiteral("/media/%1").arg(QString::asprintf("%02llx", id)));
  EXPECT_EQ(r.queryValue("sub_type"), "thumbnail_preview");
  // The size of the clip, sent with six decimals; the comparison is on the text.
  EXPECT_EQ(r.queryValue("width"), "320.000000");
  EXPECT_EQ(r.queryValue("height"), "240.000000");
  ASSERT_EQ(r.parts.size(), 1);
  EXPECT_EQ(r.parts[0].toObject().value("filename").toString(), QString::number(id) + ".png");
  EXPECT_EQ(r.parts[0].toObject().value("contentType").toString(), "image/png");
  EXPECT_EQ(r.status, 200);
  AttachmentUploadManager::SharedInstance()->removeLastRequest();
  // The thumbnail was written to disk as a file of its own, which the test removes once it has
  // been uploaded.
  QFile::remove(thumb->iFileStoragePath);
}

// --------------------------------------------------------------- downloads

class DownloadRecorder : public AttachmentDownloaderDelegate {
public:
  QList<float> progress;
  // Counters instead of flags, so that a callback that comes twice, or both outcomes for one
  // download, would show.
  int finished = 0, failed = 0;
  void updateDownloadProgress(float percent) override { progress << percent; }
  void didFinishDownload() override { ++finished; }
  void didDownloadFailed(const QString &) override { ++failed; }
};

TEST_F(UploadStandin, DownloadsLandInTheDownloadsFolderUnderASafeName) {
  const QString path = makeFile("data.bin", 300000);
  FileAttachmentWrapper item;
  item.iFileStoragePath = path;
  item.iFileName = "data.bin";
  item.iContentType = 13;
  Notes notes({"Uploadng_Notfcaton8"});
  AttachmentUploadManager::SharedInstance()->UploadItem_TimeStamp(&item, 8);
  ASSERT_TRUE(notes.waitFor("Uploadng_Notfcaton8"));
  const qint64 id = notes.last("Uploadng_Notfcaton8")
                        .value("UPLOADING_RESPONSE_DICTIONARY")
                        .toMap()
                        .value("FILE_ATTACH_ID")
                        .toLongLong();
  ASSERT_GT(id, 0);
  const QUrl url(server->baseUrl().toString() +
                 QStringLiteral("/files/%1/download?_tessel_session_id=%2")
                     .arg(id)
                     .arg(*p->GetZelcorSessionID()));
  const QString folder = p->GetDefaultDownloadPath();
  struct Case {
    QString name;
    QString expected;
  };
  // With id 12, report.final.bin becomes reportfinal_12.bin: the inner dot goes and the id is put
  // before the last extension. From the other two only the last part of the path is left,
  // evil_12.bin and up_12.bin, with the backslash counting as a separator too.
  const std::vector<Case> cases = {
      {"report.final.bin", QStringLiteral("reportfinal_%1.bin").arg(id)},
      {"../../../etc/evil.bin", QStringLiteral("evil_%1.bin").arg(id)},
      {"..\\..\\up.bin", QStringLiteral("up_%1.bin").arg(id)}};
  QFile source(path);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const QByteArray bytes = source.readAll();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    DownloadRecorder recorder;
    // The download starts with the construction; no other call is needed. It reports to the
    // recorder through a plain pointer, so the recorder has to exist until one of the two outcomes
    // is in.
    auto *downloader =
        new AttachmentDownloader(id, url, double(bytes.size()), c.name, folder, &recorder);
    Q_UNUSED(downloader);
    ASSERT_TRUE(waitUntil([&] { return recorder.finished + recorder.failed > 0; }));
    EXPECT_EQ(recorder.finished, 1);
    EXPECT_EQ(recorder.failed, 0);
    QFile saved(QDir(folder).filePath(c.expected));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << saved.fileName().toStdString();
    EXPECT_EQ(saved.readAll(), bytes);
    ASSERT_FALSE(recorder.progress.isEmpty());
    EXPECT_LE(recorder.progress.last(), 100.0f);
    EXPECT_TRUE(std::is_sorted(recorder.progress.begin(), recorder.progress.end()));
  }
  // Counts all files in the folder, so it must have been empty at the start. A name that led out
  // of the folder would make the number too small, a leftover partial file too large.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), int(cases.size()))
      << "nothing outside or extra";

  // A download the server refuses fails and leaves no file.
  DownloadRecorder refused;
  // The address has no session id, unlike the one above, and this is why the server refuses it.
  new AttachmentDownloader(
      id, QUrl(server->baseUrl().toString() + QStringLiteral("/files/%1/download").arg(id)), 100,
      "nope.bin", folder, &refused);
  ASSERT_TRUE(waitUntil([&] { return refused.finished + refused.failed > 0; }));
  EXPECT_EQ(refused.failed, 1);
  EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("nope_%1.bin").arg(id))));
}

} // namespace
