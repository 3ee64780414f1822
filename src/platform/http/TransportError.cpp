#include "platform/http/TransportError.h"

namespace platform::http {

int transportCode(QNetworkReply::NetworkError error) {
  using E = QNetworkReply::NetworkError;
  switch (error) {
  case E::NoError:
    return TransportCode::None;
  case E::ConnectionRefusedError:
    return TransportCode::CannotConnectToHost;
  case E::RemoteHostClosedError:
    return TransportCode::NetworkConnectionLost;
  case E::HostNotFoundError:
    return TransportCode::CannotFindHost;
  case E::TimeoutError:
    return TransportCode::TimedOut;
  case E::OperationCanceledError:
    return TransportCode::Cancelled;
  case E::SslHandshakeFailedError:
    return TransportCode::ServerCertificateUntrusted;
  case E::TemporaryNetworkFailureError:
  case E::NetworkSessionFailedError:
  case E::BackgroundRequestNotAllowedError:
    return TransportCode::NotConnectedToInternet;
  case E::TooManyRedirectsError:
  case E::InsecureRedirectError:
    return TransportCode::RedirectRefused;
  case E::ProxyConnectionRefusedError:
  case E::ProxyConnectionClosedError:
  case E::ProxyNotFoundError:
  case E::ProxyTimeoutError:
    return TransportCode::CannotConnectToHost;
  case E::ProxyAuthenticationRequiredError:
    return TransportCode::UserAuthenticationRequired;
  case E::AuthenticationRequiredError:
    // The server's challenge was not answered: the request gave up on it.
    return TransportCode::UserCancelledAuthentication;
  case E::ProtocolUnknownError:
  case E::ProtocolInvalidOperationError:
    return TransportCode::BadURL;
  case E::ProtocolFailure:
  case E::UnknownNetworkError:
  case E::UnknownProxyError:
    return TransportCode::CannotParseResponse;
  default:
    // Content and server errors (403, 404, 409, 500, ...): the HTTP status
    // says it all.
    return TransportCode::None;
  }
}

QString transportDescription(int code) {
  switch (code) {
  case TransportCode::Cancelled:
    return QStringLiteral("The request was cancelled.");
  case TransportCode::BadURL:
    return QStringLiteral("The request address is not valid.");
  case TransportCode::TimedOut:
    return QStringLiteral("The request timed out.");
  case TransportCode::CannotFindHost:
    return QStringLiteral("A server with the specified hostname could not be found.");
  case TransportCode::CannotConnectToHost:
    return QStringLiteral("Could not connect to the server.");
  case TransportCode::NetworkConnectionLost:
    return QStringLiteral("The network connection was lost.");
  case TransportCode::RedirectRefused:
    return QStringLiteral("The server redirected the request to another site; it was stopped.");
  case TransportCode::NotConnectedToInternet:
    return QStringLiteral("The Internet connection appears to be offline.");
  case TransportCode::UserCancelledAuthentication:
  case TransportCode::UserAuthenticationRequired:
    return QStringLiteral("The server refused the credentials.");
  case TransportCode::CannotParseResponse:
    return QStringLiteral("The server's answer could not be read.");
  case TransportCode::SecureConnectionFailed:
  case TransportCode::ServerCertificateUntrusted:
    return QStringLiteral("The server's certificate could not be verified.");
  default:
    return QStringLiteral("The request failed.");
  }
}

} // namespace platform::http
