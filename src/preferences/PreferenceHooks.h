#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QLabel;

// What the preferences need of the parts of the program above them (the
// application object's capture side, the upload manager, the file model, the
// video-site client, the browser). The program installs them at start-up;
// tests install fakes. Each has a working or harmless default.
struct PreferenceHooks {
  std::function<void()> logoutUser;          // default: the service client's logout hook
  std::function<void()> signoutYoutube;      // video-site sign-out; default: nothing
  std::function<void()> cancelUploadItem;    // default: AppDelegate::cancelUploadItem
  std::function<void()> removeAllFileData;   // default: the service client's file-model hook
  std::function<void()> hotkeysDataUpdated;  // default: AppDelegate::hotkeysDataUpdated
  std::function<bool(const QUrl &)> openUrl; // default: the desktop's browser
  // Loads the account photo into the label; default: a plain download over
  // https (the web image cache replaces it once the gallery has one).
  std::function<void(QLabel *, const QUrl &)> loadUserPhoto;

  static PreferenceHooks &shared();

  // The hooks with their defaults filled in.
  void logout() const;
  void signOutVideoSite() const;
  void cancelUpload() const;
  void removeFileData() const;
  void hotkeysChanged() const;
  bool open(const QUrl &url) const;
  void photo(QLabel *label, const QUrl &url) const;
};
