/*
 * Turns token endpoint answers and stored JSON into one account's token state, judges whether that
 * state can still sign a request, and keeps it in the keyring as one compact JSON text. A sign-in
 * answer goes through the same merge as a refresh answer, just starting from an empty state, so
 * both treat missing fields alike. Reading the keyring reverses toJson(), and text that is not a
 * JSON object or holds neither token counts as no authorization. The remaining functions make the
 * verifier and challenge of a sign-in and unpack the ID token that supplies the e-mail.
 */
#include "sharing/videosite/VideoSiteAuth.h"

#include "platform/Keychain.h"
#include "service/ServiceSettings.h"
#include "sharing/videosite/VideoSiteSettings.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTimeZone>

namespace {

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QString keyringItem() {
  return QString::fromLatin1(VideoSiteSettings::kKeyringItem);
}

} // namespace

bool VideoSiteAuthorization::canAuthorize() const {
  return !refreshToken.isEmpty() || (!accessToken.isEmpty() && !accessTokenExpires(0));
}

// An empty token counts as expired, but an unknown expiry does not, so such a token is used until
// something marks it expired. With the margin of 60, a token that ends at 12:00:00 counts as
// expired from 11:59:00.
bool VideoSiteAuthorization::accessTokenExpires(int marginSeconds) const {
  if (accessToken.isEmpty())
    return true;
  if (!expiresAt.isValid())
    return false;
  return QDateTime::currentDateTimeUtc().addSecs(marginSeconds) >= expiresAt;
}

QJsonObject VideoSiteAuthorization::toJson() const {
  QJsonObject o{{"access_token", accessToken},
                {"refresh_token", refreshToken},
                {"email", email},
                {"scope", scope}};
  // An unknown expiry is left out, and fromJson() then leaves expiresAt invalid, so the unknown
  // state survives the round trip.
  if (expiresAt.isValid())
    o.insert("expires_at", expiresAt.toSecsSinceEpoch());
  return o;
}

std::optional<VideoSiteAuthorization> VideoSiteAuthorization::fromJson(const QJsonObject &o) {
  VideoSiteAuthorization a;
  a.accessToken = o.value("access_token").toString();
  a.refreshToken = o.value("refresh_token").toString();
  a.email = o.value("email").toString();
  a.scope = o.value("scope").toString();
  if (o.value("expires_at").isDouble())
    a.expiresAt = QDateTime::fromSecsSinceEpoch(o.value("expires_at").toInteger(), Qt::UTC);
  if (a.accessToken.isEmpty() && a.refreshToken.isEmpty())
    return std::nullopt;
  return a;
}

std::optional<VideoSiteAuthorization>
VideoSiteAuthorization::fromTokenAnswer(const QJsonObject &answer, const QDateTime &now) {
  VideoSiteAuthorization a;
  if (!a.applyRefreshAnswer(answer, now))
    return std::nullopt;
  a.refreshToken = answer.value("refresh_token").toString();
  return a;
}

// The token is checked before anything is assigned, so a refused answer leaves the old state
// whole.
bool VideoSiteAuthorization::applyRefreshAnswer(const QJsonObject &answer, const QDateTime &now) {
  const QString token = answer.value("access_token").toString();
  if (token.isEmpty())
    return false;
  accessToken = token;
  const qint64 lifetime = answer.value("expires_in").toInteger(0);
  // A lifetime of 3600 taken at 12:00:00 gives 13:00:00. A missing, zero or negative lifetime
  // clears the old expiry, which belonged to the replaced token.
  expiresAt = lifetime > 0 ? now.toUTC().addSecs(lifetime) : QDateTime();
  if (const QString r = answer.value("refresh_token").toString(); !r.isEmpty())
    refreshToken = r;
  if (const QString s = answer.value("scope").toString(); !s.isEmpty())
    scope = s;
  // Without an ID token the claims are empty and the known e-mail stays.
  const QJsonObject claims = jwtClaims(answer.value("id_token").toString());
  if (const QString e = claims.value("email").toString(); !e.isEmpty())
    email = e;
  return true;
}

namespace VideoSiteAuthStore {

std::optional<VideoSiteAuthorization> read() {
  const std::optional<QString> text =
      platform::Keychain::shared().read(ServiceSettings::keyringService(), keyringItem());
  if (!text)
    return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
  return doc.isObject() ? VideoSiteAuthorization::fromJson(doc.object()) : std::nullopt;
}

bool write(const VideoSiteAuthorization &auth) {
  return platform::Keychain::shared().write(
      ServiceSettings::keyringService(), keyringItem(),
      QString::fromUtf8(QJsonDocument(auth.toJson()).toJson(QJsonDocument::Compact)));
}

bool remove() {
  return platform::Keychain::shared().remove(ServiceSettings::keyringService(), keyringItem());
}

} // namespace VideoSiteAuthStore

// Base64 makes 4 characters of 3 bytes: 48 bytes give exactly 64, and 32 bytes give 43 once the
// padding is dropped.
QString randomUrlSafeText(int bytes) {
  QByteArray raw(bytes, Qt::Uninitialized);
  QRandomGenerator::system()->generate(raw.begin(), raw.end());
  return QString::fromLatin1(raw.toBase64(kBase64Url));
}

PkcePair PkcePair::make() {
  PkcePair p;
  p.verifier = randomUrlSafeText(48); // 64 characters
  p.challenge = challengeFor(p.verifier);
  return p;
}

QString PkcePair::challengeFor(const QString &verifier) {
  // The hash covers the verifier's text, not the random bytes behind it.
  const QByteArray digest =
      QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
  return QString::fromLatin1(digest.toBase64(kBase64Url));
}

QJsonObject jwtClaims(const QString &token) {
  const QStringList parts = token.split(QLatin1Char('.'));
  if (parts.size() != 3)
    return {};
  // A stray character fails the decoding instead of being skipped, so a damaged payload yields no
  // claims.
  const auto decoded = QByteArray::fromBase64Encoding(
      parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded)
    return {};
  return QJsonDocument::fromJson(decoded.decoded).object();
}
