/*
 * Gives each preferences test a known starting state and records what the tested code asks of the
 * rest of the program. SetUp binds hooks that append to calls; a test then compares calls and the
 * responder's alerts, often after settle() has run queued work. The keyring, the settings and the
 * hooks are shared by the whole process, so they must be set anew for each test.
 */
#pragma once

// Shared set-up of the preferences tests: settings of this part cleared, an
// in-memory keyring, every question answered by a test responder, and the
// hooks to the parts above replaced by recorders.
#include "support/TestResponder.h"
#include "support/InMemoryKeychain.h"
#include "platform/Keychain.h"
#include "platform/Presenters.h"
#include "platform/UserDefaults.h"
#include "preferences/PreferenceHooks.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Writes a file, making its folder.
inline void writeTestFile(const QString &path, const QByteArray &data) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  // A fatal assertion in a helper returns from the helper alone: the calling test goes on after a
  // failed open.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(data);
}

class PreferencesTest : public ::testing::Test {
protected:
  void SetUp() override {
    platform::Keychain::setShared(std::make_unique<platform::InMemoryKeychain>());
    auto &d = platform::UserDefaults::standard();
    for (const char *key : {"force_update", "UPDATE_URL", "app_version", "LastUpdatedTimestamp",
                            "WhatsNewVersion", "k_HOT_KEYS_STORED", "k_DEFAULT_HOT_KEYS_STORED",
                            "k_DISABLE_HOT_KEYS", "Prefrence_Settings"})
      d.remove(QString::fromLatin1(key));
    responder = std::make_unique<platform::Presenters::TestResponder>();
    PreferenceHooks &h = PreferenceHooks::shared();
    // A fresh object first, so that no hook bound by an earlier test survives.
    h = PreferenceHooks{};
    h.logoutUser = [this] { calls << "logoutUser"; };
    h.signoutYoutube = [this] { calls << "signoutYoutube"; };
    h.cancelUploadItem = [this] { calls << "cancelUploadItem"; };
    h.removeAllFileData = [this] { calls << "removeAllFileData"; };
    h.hotkeysDataUpdated = [this] { calls << "hotkeysDataUpdated"; };
    h.openUrl = [this](const QUrl &url) {
      calls << "open " + url.toString();
      return true;
    };
    h.loadUserPhoto = [this](QLabel *, const QUrl &url) { calls << "photo " + url.toString(); };
  }
  void TearDown() override {
    // The recorders capture this fixture, so they are dropped before settle() runs work that could
    // still call them.
    PreferenceHooks::shared() = PreferenceHooks{};
    settle();
    responder.reset();
    platform::Keychain::setShared(nullptr);
  }
  // Lets queued answers and deferred deletes run.
  static void settle() {
    // Work done in one round may post more, hence three rounds.
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  QStringList alertMessages() const {
    QStringList out;
    for (const auto &a : responder->alerts())
      out << a.message;
    return out;
  }

  std::unique_ptr<platform::Presenters::TestResponder> responder;
  QStringList calls;
};
