#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>

class QWidget;

// The top-level windows the application object shows and dismisses. Each
// is built by an upper library, which registers how to make it at start-up
// (WindowHub::registerWindow); a show operation for a window nobody
// registered says so in the log and shows nothing. The account windows are
// not among them: they are reached through AccountWindowOpeners.
enum class HubWindow {
  Compose,           // ComposeController
  ProgressIndicator, // ProgressIndicatorWindow
  About,             // AboutWindowController
  LocalHistory,      // LocalHistoryController
  UploadConfirm,     // UploadConfirmWindow
  Preferences,       // PreferenceWindowController
  ShareFiles,        // ShareFilesWindowController
  Gallery,           // GalleryWindowController
  GetLink,           // GetLinkWindowController
  Upload,            // UploadWindowController, an UploadWindow (appcore/UploadWindow.h)
  ReportProblem,     // ApplicationLogsReporterWindow
  Splash,            // SplashController
  ReadyToUse,        // ReadyToUseController: the status popover's content
};

// How an upper library makes one of its windows. `create` returns a new
// top-level widget (the hub owns it until the matching dismiss).
// `configure`, when set, receives the values a show operation passes on:
//   Upload: "path", "imageData", "tags" (set in that order)
//   GetLink: "dictionary" (the link dictionary)
//   UploadConfirm: "info"
//   Compose: "image", "composeType", "id"
//   Gallery: "isForYoutubeLogin"
//   ReadyToUse: "message"
struct WindowFactory {
  std::function<QWidget *()> create;
  std::function<void(QWidget *, const QVariantMap &)> configure;
};

class WindowHub {
public:
  static WindowHub &shared();

  void registerWindow(HubWindow window, WindowFactory factory);
  void unregisterWindow(HubWindow window);
  bool isRegistered(HubWindow window) const;

  // nullptr (and a log line naming the window) when it is not registered.
  QWidget *create(HubWindow window) const;
  void configure(HubWindow window, QWidget *widget, const QVariantMap &values) const;

  static QString className(HubWindow window);

private:
  std::map<HubWindow, WindowFactory> factories_;
};
