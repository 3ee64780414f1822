#pragma once

#include <QString>

#include <curl/curl.h>

namespace platform::http {

// Transport failure codes as the rest of the program knows them: the codes of
// the URL loading system the hosted-service client was designed around.
namespace TransportCode {
inline constexpr int None = 0;
inline constexpr int Cancelled = -999;
inline constexpr int BadURL = -1000;
inline constexpr int TimedOut = -1001;
inline constexpr int CannotFindHost = -1003;
inline constexpr int CannotConnectToHost = -1004;
inline constexpr int NetworkConnectionLost = -1005;
inline constexpr int RedirectRefused = -1007; // also: too many redirects
inline constexpr int NotConnectedToInternet = -1009;
inline constexpr int UserCancelledAuthentication = -1012;
inline constexpr int UserAuthenticationRequired = -1013;
inline constexpr int SecureConnectionRequired = -1022; // an http address where https is required
inline constexpr int CannotParseResponse = -1017;
inline constexpr int CannotDecodeContentData = -1016;  // encoded where only identity was asked for
inline constexpr int DataLengthExceedsMaximum = -1103; // the answer passed its size cap
inline constexpr int SecureConnectionFailed = -1200;
inline constexpr int ServerCertificateUntrusted = -1202;
inline constexpr int CannotWriteToFile = -3003;
// Not sent: the file to upload holds bytes the exchange may not send
// (HttpExchange::bodyFileForbidden); the caller changes its body and retries.
inline constexpr int BodyHoldsForbiddenBytes = -3100;
} // namespace TransportCode

// Maps how a curl transfer ended to the transport code above, once for the
// program. osErrno is CURLINFO_OS_ERRNO (tells an unreachable network from a
// refused connection), connectCode CURLINFO_HTTP_CONNECTCODE (a proxy's answer
// to CONNECT). HTTP statuses (404, 500, ...) are not transport failures: the
// caller uses the status.
int transportCode(CURLcode code, long osErrno = 0, long connectCode = 0);

// A short English description of a transport code.
QString transportDescription(int code);

} // namespace platform::http
