/*
 * Builds the parallel item lists of a tray menu and decides which of them applies. A capture entry
 * is made once, then split into a logged-out and a logged-in copy that are also collected in
 * deviceMenuArray, so their enabled state can be switched without walking the menus.
 * buildStatusMenu first picks the hotkey records, then lays out the fixed entries, and finally
 * inserts the camera entries into the finished lists, because their number depends on the devices.
 * Items hold shared ownership of the commands object.
 */
#include "appcore/menu/StatusMenuBuilder.h"

namespace {

using Commands = std::shared_ptr<StatusMenuCommands>;

// A command as an item runs it: its name and the operation it is bound to.
struct Bound {
  QString name;
  std::function<void(const MenuItem &)> run;
};

// The lambda keeps its own copy of the shared pointer, so the commands object lives at least as
// long as an item bound to it. Overload resolution on the operation's signature picks this version
// or the tagged one below.
Bound command(const Commands &c, const char *name, void (StatusMenuCommands::*op)()) {
  return {QString::fromLatin1(name), [c, op](const MenuItem &) { ((*c).*op)(); }};
}

// Commands that act on the item's tag (a region, a camera).
Bound command(const Commands &c, const char *name, void (StatusMenuCommands::*op)(int)) {
  // The tag is read when the item runs, not when it is bound, so callers may set it after item()
  // returns, as the region and camera loops do.
  return {QString::fromLatin1(name), [c, op](const MenuItem &m) { ((*c).*op)(m.tag); }};
}

MenuItemPtr item(const QString &title, Bound bound, const QString &icon,
                 const HotKeyObject *key = nullptr, bool hotkeysDisabled = false) {
  auto m = std::make_shared<MenuItem>();
  m->title = title;
  m->action = std::move(bound.name);
  m->run = std::move(bound.run);
  m->icon = icon;
  // Region items pass their record even while hotkeys are disabled, so this test is what keeps
  // their keys out of the menu. The capture pointers of buildStatusMenu are already null in that
  // case.
  if (key && !hotkeysDisabled) {
    m->keyEquivalent = key->shortcutKey;
    m->keyModifierMask = key->shortcutModifier;
  }
  return m;
}

// A capture command's two items: the logged-in copy (enabled) and the
// logged-out one (disabled). Both are switched by enableMenuItems.
struct Pair {
  MenuItemPtr loggedOut;
  MenuItemPtr loggedIn;
};

// The item passed in becomes the logged-out half and its copy the logged-in half. The copy is
// taken before the original is disabled, so it keeps the enabled state m had. Set tag, subtitle
// and submenu before calling this: a later change to m would miss the logged-in half.
Pair pairOf(const MenuItemPtr &m, MenuItemList &deviceMenuArray) {
  Pair p{m, std::make_shared<MenuItem>(*m)};
  p.loggedOut->enabled = false;
  deviceMenuArray.append(p.loggedOut);
  deviceMenuArray.append(p.loggedIn);
  return p;
}

// The fixed-region item only holds its submenu: it runs nothing itself.
MenuItemPtr holder(const QString &title, const QString &icon) {
  auto m = std::make_shared<MenuItem>();
  m->title = title;
  m->icon = icon;
  return m;
}

} // namespace

StatusMenuSets buildStatusMenu(const StatusMenuInput &in, const Commands &c) {
  // The check disappears in release builds, so callers must pass a non-null pointer: the
  // operations dereference it when an item is chosen.
  Q_ASSERT(c);
  StatusMenuSets out;
  const bool off = in.hotkeysDisabled;

  // The records that give the items their key equivalents.
  const HotKeyObject *region = nullptr, *full = nullptr, *video = nullptr, *camImage = nullptr,
                     *camVideo = nullptr;
  if (!off) {
    // The pointers refer to records inside in.hotkeys and serve just during this call, since
    // item() copies the key values. If several records match a branch, the last one wins. Camera
    // titles are matched by their beginning phrase because one record serves the items of all
    // devices.
    for (const HotKeyObject &h : in.hotkeys.captureKeys) {
      if (h.title == "Capture Region")
        region = &h;
      else if (h.title == "Capture Full Screen")
        full = &h;
      else if (h.title == "Capture Video")
        video = &h;
      else if (h.title.contains("Capture Image from", Qt::CaseInsensitive))
        camImage = &h;
      else if (h.title.contains("Capture Video from", Qt::CaseInsensitive))
        camVideo = &h;
    }
  }

  auto &dev = out.deviceMenuArray;
  const Pair paste =
      pairOf(item("Paste Image From Clipboard",
                  command(c, "pasteFromClipboard", &StatusMenuCommands::pasteFromClipboard),
                  "pasteImageFromClipboard"),
             dev);
  const Pair capVideo =
      pairOf(item("Capture Video",
                  command(c, "startScreenRecording", &StatusMenuCommands::startScreenRecording),
                  "captureMovie", video, off),
             dev);
  const Pair capRegion =
      pairOf(item("Capture Region", command(c, "Click", &StatusMenuCommands::Click),
                  "captureRegion", region, off),
             dev);
  const Pair newGif =
      pairOf(item("Create New Movie or GIF",
                  command(c, "ClickCreateGif", &StatusMenuCommands::ClickCreateGif), "createGif"),
             dev);

  // The fixed-region submenu, one item per stored region.
  auto fixed = holder("Capture with Fixed Region", "captureFixedRegion");
  // The tag is the region's index, and the same list is stored in arrayCaptureRegions below, so
  // tag 2 stands for arrayCaptureRegions.at(2). With no stored regions the submenu still offers
  // the separator and "Customize Region".
  for (int i = 0; i < in.hotkeys.captureRegionKeys.size(); ++i) {
    const HotKeyObject &r = in.hotkeys.captureRegionKeys.at(i);
    auto m =
        item(r.title,
             command(c, "ClickFixedRegionCapture", &StatusMenuCommands::ClickFixedRegionCapture),
             "", &r, off);
    m->subtitle = r.position;
    m->tag = i;
    fixed->submenu.append(m);
  }
  fixed->submenu.append(MenuItem::makeSeparator());
  fixed->submenu.append(
      item("Customize Region",
           command(c, "ClickCustomizeRegion", &StatusMenuCommands::ClickCustomizeRegion), ""));
  out.arrayCaptureRegions = in.hotkeys.captureRegionKeys;
  // The submenu has to be complete here, because the copy takes the list as it stands. Both halves
  // then point to the same region items, which are not in deviceMenuArray themselves.
  const Pair fixedPair = pairOf(fixed, dev);

  const Pair fullScreen =
      pairOf(item("Capture Full Screen",
                  command(c, "FullScreenCapture", &StatusMenuCommands::FullScreenCapture),
                  "captureFullScreen", full, off),
             dev);
  Pair share =
      pairOf(item("Share Files and Folders",
                  command(c, "showShareFileWindow", &StatusMenuCommands::showShareFileWindow),
                  "shareFilesFolder"),
             dev);
  // This replaces the states pairOf gave: both halves follow the session, so sharing is disabled
  // in either copy without one.
  share.loggedOut->enabled = share.loggedIn->enabled = in.hasSession;
  const Pair history =
      pairOf(item("Show history", command(c, "onlineHistory", &StatusMenuCommands::onlineHistory),
                  "showHistory"),
             dev);

  // These are two separate items rather than a pair, so they stay out of deviceMenuArray and are
  // not switched along with the capture entries.
  auto webOut = item("Go To Web", command(c, "gotoWeb", &StatusMenuCommands::gotoWeb), "gotoWeb");
  webOut->enabled = false;
  auto webIn = item("Go To Web", command(c, "gotoWeb", &StatusMenuCommands::gotoWeb), "gotoWeb");
  auto prefs = item("Preferences",
                    command(c, "ShowPreferencesWindow", &StatusMenuCommands::ShowPreferencesWindow),
                    "preference");
  auto report = item("Report a problem",
                     command(c, "ShowReportProblem", &StatusMenuCommands::ShowReportProblem),
                     "imageReportProblem");
  auto login = item(
      "Login to Korvel",
      command(c, "ShowZCLoginWindowController", &StatusMenuCommands::ShowZCLoginWindowController),
      "");
  auto exitItem =
      item("Exit", command(c, "QuitApplication", &StatusMenuCommands::QuitApplication), "exit");
  auto sep = [] { return MenuItem::makeSeparator(); };

  out.korvelBLMenuArray = {capRegion.loggedOut,
                           fullScreen.loggedOut,
                           fixedPair.loggedOut,
                           paste.loggedOut,
                           sep(),
                           newGif.loggedOut,
                           sep(),
                           capVideo.loggedOut,
                           sep(),
                           share.loggedOut,
                           sep(),
                           history.loggedOut,
                           webOut,
                           sep(),
                           login,
                           report,
                           sep(),
                           exitItem};
  out.korvelALMenuArray = {capRegion.loggedIn,
                           fullScreen.loggedIn,
                           fixedPair.loggedIn,
                           paste.loggedIn,
                           sep(),
                           newGif.loggedIn,
                           sep(),
                           capVideo.loggedIn,
                           sep(),
                           share.loggedIn,
                           sep(),
                           history.loggedIn,
                           webIn,
                           sep(),
                           prefs,
                           report,
                           sep(),
                           exitItem};
  // The items are the same objects as in korvelALMenuArray, without "Go To Web", so a state change
  // to a shared item shows in both lists.
  out.otherALMenuArray = {capRegion.loggedIn,
                          fullScreen.loggedIn,
                          fixedPair.loggedIn,
                          paste.loggedIn,
                          sep(),
                          newGif.loggedIn,
                          sep(),
                          capVideo.loggedIn,
                          sep(),
                          share.loggedIn,
                          sep(),
                          history.loggedIn,
                          sep(),
                          prefs,
                          report,
                          sep(),
                          exitItem};

  // Camera items: the still items follow "Capture Full Screen", the movie
  // items follow "Capture Video", both in device order.
  for (int i = 0; i < in.devices.size(); ++i) {
    const auto &d = in.devices.at(i);
    const QString icon = d.modelID.contains("iOS") ? "captureDevice" : "captureWebcam";
    auto still = item(QString("Capture Image from %1").arg(d.localizedName),
                      command(c, "startCamCapture", &StatusMenuCommands::startCamCapture), icon,
                      camImage, off);
    still->tag = i;
    const Pair p = pairOf(still, dev);
    // Index 0 is the region item and index 1 the full-screen item, so the first device lands at 2
    // and the second at 3. Adding or moving an entry at the top of the lists means changing this
    // offset.
    out.korvelBLMenuArray.insert(i + 2, p.loggedOut);
    out.korvelALMenuArray.insert(i + 2, p.loggedIn);
    out.otherALMenuArray.insert(i + 2, p.loggedIn);
  }
  for (int i = 0; i < in.devices.size(); ++i) {
    const auto &d = in.devices.at(i);
    const QString icon = d.modelID.contains("iOS") ? "captureDevice" : "captureWebcam";
    auto movie = item(QString("Capture Video from %1").arg(d.localizedName),
                      command(c, "startCamRecoding", &StatusMenuCommands::startCamRecoding), icon,
                      camVideo, off);
    movie->tag = i;
    const Pair p = pairOf(movie, dev);
    for (auto *set : {&out.korvelBLMenuArray, &out.korvelALMenuArray, &out.otherALMenuArray}) {
      // The anchor must be the copy that this set contains. With the other half, indexOf would
      // return -1 and the movie items would land at the top of the menu.
      const MenuItemPtr anchor =
          set == &out.korvelBLMenuArray ? capVideo.loggedOut : capVideo.loggedIn;
      // The position is searched because the still items have already pushed "Capture Video" down.
      // With two devices it moves from index 7 to 9, so the movie items go to 10 and 11; adding i
      // keeps them in device order.
      const int at = int(set->indexOf(anchor)) + 1 + i;
      set->insert(at, set == &out.korvelBLMenuArray ? p.loggedOut : p.loggedIn);
    }
  }
  return out;
}

StatusMenuSet chooseStatusMenuSet(bool hasSession, const QString &serverHost,
                                  const QString &ownDomain) {
  if (!hasSession)
    return StatusMenuSet::LoggedOut;
  // The comparison is case-sensitive and expects ownDomain to have exactly two labels: host
  // "a.b.c" is compared as "b.c". An empty host or one without a dot yields fewer than two labels
  // and counts as another server.
  const QStringList labels = serverHost.split('.');
  if (labels.size() < 2)
    return StatusMenuSet::OtherServer;
  const QString lastTwo = QString("%1.%2").arg(labels.at(labels.size() - 2), labels.last());
  return lastTwo == ownDomain ? StatusMenuSet::OwnDomain : StatusMenuSet::OtherServer;
}
