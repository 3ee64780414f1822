#pragma once

#include "appcore/hotkeys/HotKeyObject.h"
#include "appcore/menu/MenuModel.h"
#include "appcore/menu/StatusMenuCommands.h"
#include "platform/CaptureDevices.h"

// The status menu's three item sets, built from the hotkey store, the
// capture devices and the login state, each item bound to its command.
// Rendering and the choice of the set shown are the application object's.
struct StatusMenuInput {
  HotKeyDictionary hotkeys;
  bool hotkeysDisabled = false;
  QList<platform::CaptureDevice> devices;
  bool hasSession = false;
};

struct StatusMenuSets {
  MenuItemList korvelBLMenuArray; // logged out
  MenuItemList korvelALMenuArray; // logged in on the product's own service domain
  MenuItemList otherALMenuArray;  // logged in on another server
  MenuItemList deviceMenuArray;   // every capture item, switched together
  QList<HotKeyObject> arrayCaptureRegions;
};

enum class StatusMenuSet { LoggedOut, OwnDomain, OtherServer };

// Every item is bound to its operation of commands, which the items keep.
StatusMenuSets buildStatusMenu(const StatusMenuInput &input,
                               const std::shared_ptr<StatusMenuCommands> &commands);

// Logged out without a session; otherwise the own-domain set when the last
// two labels of the saved host equal ownDomain, else the other-server set.
StatusMenuSet chooseStatusMenuSet(bool hasSession, const QString &serverHost,
                                  const QString &ownDomain);
