#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// The video site's OAuth 2 authorization state: the tokens of one account
// and the account's e-mail address. Never logged; kept only in the keyring.
struct VideoSiteAuthorization {
  QString accessToken;
  QString refreshToken;
  QDateTime expiresAt; // of the access token (UTC); invalid: unknown
  QString email;
  QString scope;

  // Whether a request can be signed: a refresh token, or an access token
  // that has not expired.
  bool canAuthorize() const;
  // The access token expires within `marginSeconds` (or already has).
  bool accessTokenExpires(int marginSeconds = 60) const;

  QJsonObject toJson() const;
  static std::optional<VideoSiteAuthorization> fromJson(const QJsonObject &o);

  // Builds the state from a token endpoint answer; the account e-mail comes
  // from the answer's ID token. std::nullopt when it holds no access token.
  static std::optional<VideoSiteAuthorization> fromTokenAnswer(const QJsonObject &answer,
                                                               const QDateTime &now);
  // Takes a refresh answer: a new access token and expiry; the refresh token
  // and e-mail stay unless the answer brings new ones.
  bool applyRefreshAnswer(const QJsonObject &answer, const QDateTime &now);
};

// The keyring item "Korvel YouTube Auth".
namespace VideoSiteAuthStore {
std::optional<VideoSiteAuthorization> read();
bool write(const VideoSiteAuthorization &auth);
bool remove();
} // namespace VideoSiteAuthStore

// Proof Key for Code Exchange (S256) and the random state of one sign-in.
struct PkcePair {
  QString verifier;  // 43 to 128 unreserved characters
  QString challenge; // BASE64URL(SHA-256(verifier)), no padding

  static PkcePair make();
  static QString challengeFor(const QString &verifier);
};

// `bytes` random bytes from the system's secure generator as unpadded
// Base64url text.
QString randomUrlSafeText(int bytes);

// The claims of a JSON Web Token's payload ({} when it is not one). The
// token comes straight from the token endpoint over verified TLS, so its
// signature is not checked here.
QJsonObject jwtClaims(const QString &token);
