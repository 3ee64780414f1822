#pragma once

// A signed-in account on the stand-in service with the gallery wired to
// the service client (file manager, hub, tag store), files uploaded
// through the service's own upload endpoint and back-dated over days.
#include "GalleryTestSupport.h"

#include "gallery/FileManager.h"
#include "gallery/GalleryParts.h"
#include "gallery/TagStore.h"
#include "platform/Keychain.h"
#include "platform/NotificationCenter.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceNames.h"
#include "service/windows/AccountClient.h"
#include "support/InMemoryKeychain.h"
#include "support/ServiceStandin.h"
#include "support/ServiceTestAccess.h"
#include "support/TestResponder.h"

#include <QBuffer>
#include <QImage>

namespace gallery_test {

// A small PNG of one colour.
inline QByteArray png(const QColor &color, int w = 64, int h = 48) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class GalleryStandin : public StandinTest {
protected:
  void SetUp() override {
    StandinTest::SetUp();
    platform::Keychain::setShared(std::make_unique<platform::InMemoryKeychain>());
    AccountClient::shared().setSessionPassword(QString());
    p = testing_support::connectProvider(*server);
    p->hooks.showErrorAlert = [this](const QString &t) { errorAlerts << t; };
    p->hooks.showAlert = [this](const QString &t) { alerts << t; };
    p->hooks.logoutUser = [] {};
    platform::UserDefaults::standard().remove(settings::tagsStored.key());
    static int counter = 0;
    email = QStringLiteral("gallery%1@korvel.localhost").arg(++counter);
    userId = server->addUser(email, kPassword, "demo", "Gal");
    ASSERT_GT(userId, 0);
    parts = std::make_unique<GalleryParts>();
    FileManager::sharedInstance()->removeAllData();
    signIn();
  }
  void TearDown() override {
    testing_support::settleProvider();
    parts.reset();
    FileManager::sharedInstance()->removeAllData();
    testing_support::disconnectProvider();
    platform::Keychain::setShared(nullptr);
  }
  void signIn() {
    ASSERT_TRUE(testing_support::signInProvider(*server, email, kPassword));
    // The launch's first page went to the file manager: start from nothing.
    FileManager::sharedInstance()->removeAllData();
  }
  QString token() const { return p->GetZelcorSessionID().value_or(QString()); }

  // Uploads a file dated daysAgo (hour keeps the order inside a day).
  qint64 upload(const QString &name, const QByteArray &bytes, int daysAgo = 0, int hour = 12) {
    const qint64 id = server->uploadFile(token(), userId, name, bytes);
    EXPECT_GT(id, 0) << name.toStdString();
    if (id > 0)
      EXPECT_TRUE(server->setFileTime(id, day(daysAgo, hour)));
    return id;
  }
  // 120 files over six days: 90 PNGs (one of them photo.png), 10 JPEGs and
  // 20 documents. Answers photo.png's id.
  qint64 seed120() {
    qint64 photo = 0;
    for (int i = 0; i < 120; ++i) {
      const int daysAgo = i % 6;
      const int hour = 1 + (i / 6) % 22;
      QString name;
      QByteArray bytes;
      if (i < 90) {
        name = i == 7 ? QStringLiteral("photo.png") : QStringLiteral("shot%1.png").arg(i);
        bytes = png(QColor::fromHsv((i * 37) % 360, 200, 220), 32, 24);
      } else if (i < 100) {
        name = QStringLiteral("picture%1.jpg").arg(i);
        bytes = png(Qt::darkGreen, 32, 24); // content does not matter to the list
      } else {
        name = QStringLiteral("notes%1.pdf").arg(i);
        bytes = "%PDF-1.4 stand-in";
      }
      const qint64 id = upload(name, bytes, daysAgo, hour);
      if (i == 7)
        photo = id;
    }
    server->clearRequests();
    return photo;
  }
  // Requests of the file list, oldest first.
  static QList<testing_support::RecordedRequest> listRequests() {
    return requestsTo("/api/folders/KORVEL/files.json");
  }

  static inline const QString kPassword = QStringLiteral("Gallery-pass-1");
  KorvelServiceProvider *p = nullptr;
  QString email;
  qint64 userId = 0;
  QStringList errorAlerts, alerts;
  std::unique_ptr<GalleryParts> parts;
  platform::Presenters::TestResponder responder;
};

} // namespace gallery_test
