/*
 * Turns libcurl's outcome of a transfer into the program's own transport codes, and those codes
 * into English text. The two functions share no state: transportCode() reduces many curl errors to
 * a few codes, and transportDescription() takes such a code later, when a message is needed. The
 * texts also cover codes the mapping never yields, such as DataLengthExceedsMaximum.
 */
#include "platform/http/TransportError.h"

#include <cerrno>

namespace platform::http {

// The two extra numbers matter only for CURLE_COULDNT_CONNECT; with their default of 0 that error
// becomes CannotConnectToHost.
int transportCode(CURLcode code, long osErrno, long connectCode) {
  switch (code) {
  case CURLE_OK:
    return TransportCode::None;
  case CURLE_ABORTED_BY_CALLBACK:
    return TransportCode::Cancelled;
  case CURLE_OPERATION_TIMEDOUT:
    return TransportCode::TimedOut;
  case CURLE_COULDNT_RESOLVE_HOST:
    return TransportCode::CannotFindHost;
  // An unresolved proxy name counts as a failed connection, since CannotFindHost would blame the
  // server's name.
  case CURLE_COULDNT_RESOLVE_PROXY:
    return TransportCode::CannotConnectToHost;
  case CURLE_COULDNT_CONNECT:
    // 407 is a proxy asking for credentials. It is tested before the system error, so a proxy that
    // did answer is not reported as being offline.
    if (connectCode == 407)
      return TransportCode::UserAuthenticationRequired;
    // Only these two errors mean that there is no network; a refused connection (ECONNREFUSED)
    // falls through to CannotConnectToHost.
    if (osErrno == ENETUNREACH || osErrno == ENETDOWN)
      return TransportCode::NotConnectedToInternet;
    return TransportCode::CannotConnectToHost;
  case CURLE_URL_MALFORMAT:
  case CURLE_UNSUPPORTED_PROTOCOL:
    return TransportCode::BadURL;
  case CURLE_LOGIN_DENIED:
  case CURLE_AUTH_ERROR:
    // The server's challenge was not answered: the request gave up on it.
    return TransportCode::UserCancelledAuthentication;
  // Everything that decides whether the peer is trusted, including a CA or revocation file that
  // could not be used. Failures of the TLS setup itself follow as SecureConnectionFailed.
  case CURLE_PEER_FAILED_VERIFICATION:
  case CURLE_SSL_CACERT_BADFILE:
  case CURLE_SSL_ISSUER_ERROR:
  case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
  case CURLE_SSL_INVALIDCERTSTATUS:
  case CURLE_SSL_CRL_BADFILE:
    return TransportCode::ServerCertificateUntrusted;
  case CURLE_SSL_CONNECT_ERROR:
  case CURLE_SSL_CERTPROBLEM:
  case CURLE_SSL_CIPHER:
  case CURLE_SSL_ENGINE_NOTFOUND:
  case CURLE_SSL_ENGINE_SETFAILED:
  case CURLE_SSL_ENGINE_INITFAILED:
  case CURLE_USE_SSL_FAILED:
    return TransportCode::SecureConnectionFailed;
  case CURLE_TOO_MANY_REDIRECTS:
    return TransportCode::RedirectRefused;
  // libcurl also reports this when a write callback refuses data, not only when a disk write
  // fails.
  case CURLE_WRITE_ERROR:
    return TransportCode::CannotWriteToFile;
  case CURLE_WEIRD_SERVER_REPLY:
  case CURLE_BAD_CONTENT_ENCODING:
  case CURLE_HTTP2:
  case CURLE_HTTP2_STREAM:
  case CURLE_HTTP3:
    return TransportCode::CannotParseResponse;
  default:
    // Sending or receiving failed, nothing or part of the answer arrived, a
    // body that could not be read: the connection is gone.
    return TransportCode::NetworkConnectionLost;
  }
}

// Codes without a case of their own, None included, get the general text at the end.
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
  case TransportCode::CannotDecodeContentData:
    return QStringLiteral("The server sent its answer in an encoding that was not asked for.");
  case TransportCode::SecureConnectionRequired:
    return QStringLiteral("Only secure (https) addresses are accepted here.");
  case TransportCode::DataLengthExceedsMaximum:
    return QStringLiteral("The server's answer is larger than the program accepts.");
  case TransportCode::SecureConnectionFailed:
  case TransportCode::ServerCertificateUntrusted:
    return QStringLiteral("The server's certificate could not be verified.");
  case TransportCode::CannotWriteToFile:
    return QStringLiteral("The downloaded file could not be written.");
  case TransportCode::BodyHoldsForbiddenBytes:
    return QStringLiteral("The file holds bytes that cannot be sent as they are.");
  default:
    return QStringLiteral("The request failed.");
  }
}

} // namespace platform::http
