#pragma once

#include "platform/grab/ScreenGrabber.h"

#include <QObject>
#include <QVariantMap>

namespace platform {

// Screen grabs on a Wayland session, where clients may not read the screen
// themselves: the freedesktop Screenshot portal asks the compositor (and,
// when it wants to, the user) and answers with the URI of a PNG it wrote.
// Region selection uses the portal's own interactive picker.
class PortalScreenGrabber : public QObject, public ScreenGrabber {
  Q_OBJECT
public:
  PortalScreenGrabber();
  ~PortalScreenGrabber() override;

  bool canRecordScreen() const override;
  void selectRegion(Completion done) override;
  void grabScreenUnderPointer(Completion done) override;
  void grabRect(const QRect &rect, Completion done) override;
  bool isBusy() const override { return pending_; }

private slots:
  void onResponse(uint response, const QVariantMap &results);

private:
  void request(bool interactive, std::function<void(const QImage &)> done);
  void disconnectRequest();

  bool pending_ = false;
  QString requestPath_;
  std::function<void(const QImage &)> done_;
  quint64 counter_ = 0;
};

} // namespace platform
