#pragma once

#include <QString>

// Texts the upload and sharing windows show when a transfer gets no answer.
namespace SharingTexts {

inline QString noInternet() {
  return QStringLiteral("No internet connection.");
}

// A transfer that got no answer. With the network up, it is the service
// that cannot be reached, not the user's connection.
inline QString noAnswer(bool networkReachable) {
  return networkReachable
             ? QStringLiteral("The Korvel service cannot be reached. Please try again later.")
             : noInternet();
}

} // namespace SharingTexts
