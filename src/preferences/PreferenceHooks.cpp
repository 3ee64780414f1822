/*
 * Routes actions of the preferences to an installed function or, where there is one, to a default
 * in the rest of the program. The functions are looked up at each call, so one installed later
 * takes effect at once.
 */
#include "preferences/PreferenceHooks.h"

#include "appcore/AppDelegate.h"
#include "preferences/UserPhoto.h"
#include "service/KorvelServiceProvider.h"

#include <QDesktopServices>

PreferenceHooks &PreferenceHooks::shared() {
  static PreferenceHooks hooks;
  return hooks;
}

void PreferenceHooks::logout() const {
  // Returning here keeps the default from running as well.
  if (logoutUser)
    return logoutUser();
  // With neither hook set, the call does nothing.
  if (auto &h = KorvelServiceProvider::sharedInstance()->hooks.logoutUser)
    h();
}

void PreferenceHooks::signOutVideoSite() const {
  if (signoutYoutube)
    signoutYoutube();
}

void PreferenceHooks::cancelUpload() const {
  if (cancelUploadItem)
    return cancelUploadItem();
  AppDelegate::getAppDelegate()->cancelUploadItem();
}

void PreferenceHooks::removeFileData() const {
  if (removeAllFileData)
    return removeAllFileData();
  if (auto &h = KorvelServiceProvider::sharedInstance()->hooks.fileManagerRemoveAllData)
    h();
}

void PreferenceHooks::hotkeysChanged() const {
  if (hotkeysDataUpdated)
    return hotkeysDataUpdated();
  AppDelegate::getAppDelegate()->hotkeysDataUpdated();
}

bool PreferenceHooks::open(const QUrl &url) const {
  // The result tells the caller whether the address could be opened.
  return openUrl ? openUrl(url) : QDesktopServices::openUrl(url);
}

void PreferenceHooks::photo(QLabel *label, const QUrl &url) const {
  if (loadUserPhoto)
    return loadUserPhoto(label, url);
  UserPhoto::load(label, url);
}
