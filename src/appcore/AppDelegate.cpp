/*
 * Creates the one application object and chooses which account service answers, so the session
 * check works even before a service is installed.
 */
#include "appcore/AppDelegate.h"

#include "appcore/menu/EditorMenus.h"

// The lambda reads the editor pointer at each call, because setCanvas() may change it later.
AppDelegate::AppDelegate()
    : editorMenus_(std::make_unique<EditorMenuBar>([this] { return iCanvasWindowController; })) {}

AppDelegate::~AppDelegate() = default;

AppDelegate *AppDelegate::getAppDelegate() {
  static AppDelegate *instance = new AppDelegate();
  return instance;
}

AccountService *AppDelegate::accountService() {
  if (accountService_)
    return accountService_;
  if (!storedAccount_)
    storedAccount_ = std::make_unique<StoredAccountState>();
  return storedAccount_.get();
}

bool AppDelegate::hasSession() {
  return !accountService()->GetZelcorSessionID().isEmpty();
}
