/*
 * Sends messages to the error alert and drops empty ones; the not-available note takes the same
 * path.
 */
#include "gallery/GalleryAlerts.h"

#include "platform/Presenters.h"
#include "ui/ErrorAlert.h"

#include <QObject>

namespace GalleryAlerts {

void showError(const QString &message) {
  if (message.isEmpty())
    return;
  ui::showErrorAlert(message);
}

void notAvailable(const QString &what) {
  showError(QObject::tr("%1 is not available yet.").arg(what));
}

} // namespace GalleryAlerts
