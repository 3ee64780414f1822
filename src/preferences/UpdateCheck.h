#pragma once

#include "preferences/VersionDonwloadManager.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

// The Preferences window's update check: asks the service for the newest
// version, then either says that Korvel is up to date (the popover) or
// downloads the verified installer with progress and tells the user where it
// is. A failed download can be retried.
class UpdateCheck : public QObject, public VersionDownloaderDelegate {
  Q_OBJECT
public:
  enum class State { Idle, Checking, Downloading, Downloaded, Failed };

  explicit UpdateCheck(QObject *parent = nullptr);
  ~UpdateCheck() override;

  void checkForUpdate();
  // The version answer; std::nullopt when the check failed.
  void checkForUpdateResponse(const std::optional<QVariantMap> &userInfo);
  void noInternetConnection();
  void retryDownload();

  State state() const { return state_; }
  QString statusText() const { return status_; }
  bool isSpinning() const { return spinning_; }
  bool canRetry() const { return state_ == State::Failed && lastUrl_.isValid(); }
  QString savedPath() const { return savedPath_; }

  void downloadCompletion(float percentage) override;
  void downloadComplete(const QString &path) override;
  void downloadFailed(const QString &error) override;

Q_SIGNALS:
  void changed(); // status text, spinner or state
  void popoverRequested();

private:
  void set(State state, const QString &status, bool spinning);
  void upToDate();
  // The check ended without an answer to act on: the spinner stops and the
  // text says so, with the service's message when it sent one.
  void couldNotCheck(const QString &serviceMessage);
  void startDownload(const QUrl &url);
  void stopObserving();

  State state_ = State::Idle;
  QString status_;
  bool spinning_ = false;
  bool observing_ = false;
  QUrl lastUrl_;
  QString savedPath_;
  QString availableVersion_;
};
