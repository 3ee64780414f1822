#pragma once

#include "platform/grab/ScreenGrabber.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

namespace platform {

// Screen grabs on a Wayland session, where clients may not read the screen
// themselves: the freedesktop Screenshot portal asks the compositor (and,
// when it wants to, the user) and answers with the URI of a PNG it wrote.
// Region selection uses the portal's own interactive picker. The user's
// cancel in the portal's dialog is a cancel; everything else that gives no
// picture (no session bus, a request still open, the portal refusing or
// ending the request, an unreadable answer) is a failure with its reason.
class PortalScreenGrabber : public QObject, public ScreenGrabber {
  Q_OBJECT
public:
  // The portal is asked on `bus` (the session bus unless a test gives
  // another).
  explicit PortalScreenGrabber(const QDBusConnection &bus = QDBusConnection::sessionBus());
  ~PortalScreenGrabber() override;

  bool canRecordScreen() const override;
  void selectRegion(Completion done) override;
  void grabScreenUnderPointer(Completion done) override;
  void grabRect(const QRect &rect, Completion done) override;
  bool isBusy() const override { return pending_; }

private slots:
  void onResponse(uint response, const QVariantMap &results);

private:
  void request(bool interactive, Completion done);
  void disconnectRequest();
  // Ends the open request with the result.
  void finish(const GrabResult &result);

  QDBusConnection bus_;
  bool pending_ = false;
  QString requestPath_;
  Completion done_;
  quint64 counter_ = 0;
};

} // namespace platform
