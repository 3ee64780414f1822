#pragma once

#include <QString>

// The gallery's alerts: the error alert (message, the "error_message" icon,
// one Ok button, the product name as title) and the note that a part of the
// program the gallery hands over to is not there yet.
namespace GalleryAlerts {

// Nothing for an empty message.
void showError(const QString &message);
// "<what> is not available yet."
void notAvailable(const QString &what);

} // namespace GalleryAlerts
