#pragma once

#include "platform/NotificationCenter.h"

#include <QObject>
#include <QString>

// Signs in again with the stored account after an upload was refused for an
// expired session, and tells when the sign-in has ended. One attempt at a
// time; the upload windows retry their item once it succeeds.
class SilentRelogin : public QObject {
  Q_OBJECT
public:
  enum class Start {
    Started,
    NoNetwork,     // the network is unreachable: nothing sent
    NoCredentials, // no saved server, user or password: nothing sent
  };

  explicit SilentRelogin(QObject *parent = nullptr);
  ~SilentRelogin() override;

  // Starts the sign-in (an implicit login with the stored password), or
  // says why it cannot. While one is pending a second call answers Started
  // and waits for the same one.
  Start start();
  bool isPending() const { return token_ != 0; }

Q_SIGNALS:
  // success false: message is the service's text, or empty.
  void finished(bool success, const QString &message);

private:
  void answered(const platform::Notification &n);

  platform::NotificationCenter::Token token_ = 0;
};
