#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class AccountWindows;
class AccountWindowsAdapter;
class AppDelegate;
class AppNeighbours;
class CaptureController;
class CapturePrompts;
class GalleryParts;
class ImageInfoManager;
class PasswordKeyring;
class PreferencesParts;
class QuitParts;
class ProviderAccountService;
class RecorderBridge;
namespace platform {
class ScreenGrabber;
}

// Connects the subsystems of the running program before the launch: the
// hosted-service client behind the application object (session, account
// service, password), the account windows, the capture road with the real
// screen grabber and the platform presenters, the UI kit's icons, alerts
// and logger, and the named launch steps. Made once by main() (and by tests
// that run the real launch); the destructor takes every hook back.
class ProgramParts {
public:
  struct Options {
    // Replace the session's screen grabber (tests); not owned.
    platform::ScreenGrabber *grabber = nullptr;
    // Replace the presenters' questions (tests); not owned.
    CapturePrompts *prompts = nullptr;
  };

  ProgramParts();
  explicit ProgramParts(const Options &options);
  ~ProgramParts();
  ProgramParts(const ProgramParts &) = delete;
  ProgramParts &operator=(const ProgramParts &) = delete;

  CaptureController *captureController() const { return capture_.get(); }
  AccountWindows *accountWindows() const;

private:
  void wireService();
  void wireAccountWindows();
  void wireCaptureRoad(const Options &options);
  void wireUiKit();
  void registerLaunchSteps();

  AppDelegate *app_;
  std::unique_ptr<QObject> observers_; // context of the notifications observed here
  std::unique_ptr<ProviderAccountService> accountService_;
  QPointer<AccountWindows> accountWindows_;
  std::unique_ptr<AccountWindowsAdapter> accountWindowsAdapter_;
  std::unique_ptr<platform::ScreenGrabber> ownGrabber_;
  std::unique_ptr<CapturePrompts> ownPrompts_;
  std::unique_ptr<AppNeighbours> neighbours_;
  std::unique_ptr<ImageInfoManager> imageInfo_;
  std::unique_ptr<PasswordKeyring> keyring_;
  std::unique_ptr<CaptureController> capture_;
  std::unique_ptr<RecorderBridge> recorderBridge_;
  std::unique_ptr<PreferencesParts> preferences_;
  std::unique_ptr<GalleryParts> gallery_;
  std::unique_ptr<QuitParts> quit_;
};
