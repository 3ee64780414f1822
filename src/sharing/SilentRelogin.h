#pragma once

#include "service/KorvelServiceProvider.h"

#include <QObject>
#include <QString>

#include <memory>

// An upload window's wait for the service's silent sign-in after an upload
// was refused for an expired session: it tells when the sign-in has ended,
// unless the window has gone. One attempt at a time; the upload windows
// retry their item once it succeeds.
class SilentRelogin : public QObject {
  Q_OBJECT
public:
  using Start = SilentSignIn;

  explicit SilentRelogin(QObject *parent = nullptr);
  ~SilentRelogin() override;

  // Starts the sign-in, or says why it cannot. While one is pending a second
  // call answers Started and waits for the same one.
  Start start();
  bool isPending() const { return pending_ != nullptr; }

Q_SIGNALS:
  // success false: message is the service's text, or empty.
  void finished(bool success, const QString &message);

private:
  // Shared with the provider's callback: cleared when this object goes, so
  // a sign-in ending later tells no one.
  std::shared_ptr<SilentRelogin *> pending_;
};
