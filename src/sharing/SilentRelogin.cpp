/*
 * Shares one silent sign-in among repeated calls and reports its end as a signal, through a shared
 * pointer that outlives this object.
 */
#include "sharing/SilentRelogin.h"

SilentRelogin::SilentRelogin(QObject *parent) : QObject(parent) {}

SilentRelogin::~SilentRelogin() {
  if (pending_)
    *pending_ = nullptr;
}

SilentRelogin::Start SilentRelogin::start() {
  if (pending_)
    return Start::Started;
  auto waiting = std::make_shared<SilentRelogin *>(this);
  KorvelServiceProvider *provider = KorvelServiceProvider::sharedInstance();
  const Start start = provider->signInSilently([waiting](bool signedIn, const QString &message) {
    SilentRelogin *self = *waiting;
    if (!self)
      return;
    // Cleared before the signal, so a slot that calls start() again begins a new attempt.
    self->pending_.reset();
    KorvelServiceProvider::sharedInstance()->isImplicitLogin = false;
    Q_EMIT self->finished(signedIn, message);
  });
  if (start == Start::Started)
    pending_ = std::move(waiting);
  return start;
}
