/*
 * Stands in for the user, the neighbouring windows, the password keyring and the window list, so
 * that capture code can be driven by a test alone. A call is logged as text or answered from a
 * public field the test sets beforehand. Questions are held until the test calls answer(), which
 * lets it look at the state while a prompt is up. The logs keep growing, so a test that compares
 * exact contents clears them first where earlier steps have logged.
 */
#pragma once

#include "app/capture/CaptureNeighbours.h"
#include "app/capture/CapturePrompts.h"
#include "app/capture/PasswordKeyring.h"
#include "platform/grab/WindowList.h"

#include <gtest/gtest.h>

#include <functional>

#include <QHash>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

// Records every question; answers when the test says so.
struct FakePrompts : CapturePrompts {
  QStringList asked; // "save", "update:<version>", "access", "error:<text>"
  // Used as a stack: answer() takes the newest question, and older unanswered ones stay beneath
  // it.
  std::vector<Answer> pending;

  void askSaveCapture(Answer a) override {
    asked << QStringLiteral("save");
    pending.push_back(std::move(a));
  }
  void showUpdateAvailable(const QString &version, Answer a) override {
    asked << QStringLiteral("update:") + version;
    pending.push_back(std::move(a));
  }
  void showScreenAccess(Answer a) override {
    asked << QStringLiteral("access");
    // An access alert shown without a callback is logged but leaves nothing for answer() to take.
    if (a)
      pending.push_back(std::move(a));
  }
  void showError(const QString &message) override { asked << QStringLiteral("error:") + message; }
  void answer(int code) {
    ASSERT_FALSE(pending.empty());
    // Taken off the stack before it runs, because the callback may ask the next question and push
    // onto the same vector.
    Answer a = std::move(pending.back());
    pending.pop_back();
    a(code);
  }
};

// Records the calls into the other parts of the program.
struct FakeNeighbours : CaptureNeighbours {
  QStringList calls;
  bool shareFilesAvailable = true;
  int cameras = 1;
  bool webcamAvailable = true;

  std::function<void()> onAttachEditorMenus; // runs when the editor's menus are attached
  // Not logged in calls, so exact comparisons of that list ignore the menus.
  void attachEditorMenus(bool) override {
    if (onAttachEditorMenus)
      onAttachEditorMenus();
  }
  bool showShareFileWindow() override {
    calls << "showShareFileWindow";
    return shareFilesAvailable;
  }
  void dismissShareFileWindow() override { calls << "dismissShareFileWindow"; }
  void dismissPreferenceWindow() override { calls << "dismissPreferenceWindow"; }
  void dismissGalleryWindow() override { calls << "dismissGalleryWindow"; }
  void dismissScreenCaptureWindow() override { calls << "dismissScreenCaptureWindow"; }
  void DismissWebCamController() override { calls << "DismissWebCamController"; }
  void DismissUploadWindowController() override { calls << "DismissUploadWindowController"; }
  bool ShowZCLoginWindowController() override {
    calls << "ShowZCLoginWindowController";
    return true;
  }
  void enableMenuItems(bool on) override {
    calls << (on ? "enableMenuItems:1" : "enableMenuItems:0");
  }
  void SetStatusBar() override { calls << "SetStatusBar"; }
  void resetStatusBar() override { calls << "resetStatusBar"; }
  void clearSession() override { calls << "clearSession"; }
  void cancelUploadItem() override { calls << "cancelUploadItem"; }
  void removeAllFileData() override { calls << "removeAllFileData"; }
  int cameraCount() override { return cameras; }
  bool openWebcam(bool still, int index) override {
    calls << QStringLiteral("openWebcam:%1:%2").arg(still ? "still" : "movie").arg(index);
    return webcamAvailable;
  }
  void signInSilently() override { calls << "signInSilently"; }
  void setIsImplicitUpdate(bool) override { calls << "setIsImplicitUpdate"; }
  QList<QUrl> downloads; // every installer asked for
  // With false the address is still logged, but the caller is told that no download began.
  bool downloadStarts = false;
  bool startUpdateDownload(const QUrl &url, std::function<void(bool, const QString &)>) override {
    downloads << url;
    return downloadStarts;
  }
  bool frameUp = false; // a fixed-region frame on the screen
  bool hasFixedRegionFrame() override { return frameUp; }
  void closeFixedRegionFrame() override {
    calls << "closeFixedRegionFrame";
    // Cleared within the call, so hasFixedRegionFrame() answers false straight afterwards.
    frameUp = false;
  }
};

struct MapKeyring : PasswordKeyring {
  // The two names are joined by a slash: "a" and "b" are kept under "a/b".
  QHash<QString, QString> entries;
  std::optional<QString> read(const QString &s, const QString &k) override {
    auto it = entries.find(s + '/' + k);
    if (it == entries.end())
      return std::nullopt;
    return *it;
  }
  bool write(const QString &s, const QString &k, const QString &v) override {
    entries[s + '/' + k] = v;
    return true;
  }
  bool remove(const QString &s, const QString &k) override {
    entries.remove(s + '/' + k);
    return true;
  }
};

struct FakeWindowList : platform::WindowList {
  // Starts as a list with no windows, which differs from nullopt, where there is no list.
  std::optional<std::vector<platform::WindowListEntry>> windows =
      std::vector<platform::WindowListEntry>{};
  std::optional<qint64> front;
  std::optional<std::vector<platform::WindowListEntry>> onScreenWindows() override {
    return windows;
  }
  std::optional<qint64> frontmostPid() override { return front; }
};
