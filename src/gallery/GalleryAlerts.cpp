#include "gallery/GalleryAlerts.h"

#include "platform/Presenters.h"

#include <QObject>

namespace GalleryAlerts {

void showError(const QString &message) {
  if (message.isEmpty())
    return;
  platform::Presenters::AlertRequest r;
  r.message = message;
  r.iconName = QStringLiteral("error_message");
  r.title = QStringLiteral("Korvel");
  r.buttons = {QObject::tr("Ok")};
  platform::Presenters::beginAlert(r, [](int) {});
}

void notAvailable(const QString &what) {
  showError(QObject::tr("%1 is not available yet.").arg(what));
}

} // namespace GalleryAlerts
