/*
 * Decides whether an installer is the one its signature file vouches for. parseSignatureFile()
 * only splits and checks the form of the text; its fields prove nothing until verifyStatement()
 * has accepted them under the public key. fileMatches() then ties the signed size and digest to
 * the file on disk. The functions keep no state between calls, and failures come back as false or
 * nullopt.
 */
#include "preferences/UpdateSignature.h"

#include "platform/crypto/OpenSsl.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QRegularExpression>

#include <cstring>
#include <memory>

namespace UpdateSignature {

namespace {

// Whitespace around the text is tolerated, but any illegal character inside it aborts the
// decoding, and the result must have exactly the wanted size.
std::optional<QByteArray> strictBase64(const QByteArray &text, qsizetype size) {
  const auto decoded =
      QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() != size)
    return std::nullopt;
  return decoded.decoded;
}

} // namespace

std::optional<QByteArray> decodePublicKey(const QString &base64) {
  // Characters outside Latin-1 become '?', which is not in the Base64 alphabet, so such text is
  // refused.
  return strictBase64(base64.toLatin1(), 32);
}

std::optional<QByteArray> decodeSignature(const QByteArray &base64) {
  return strictBase64(base64, 64);
}

bool verify(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey) {
  if (signature.size() != 64 || publicKey.size() != 32)
    return false;
  const platform::openssl::Functions *ssl = platform::openssl::functions();
  if (!ssl)
    return false;
  // The smart pointers release the key and the context on every return path.
  std::unique_ptr<EVP_PKEY, decltype(ssl->EVP_PKEY_free)> key(
      ssl->EVP_PKEY_new_raw_public_key(
          EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(publicKey.constData()),
          size_t(publicKey.size())),
      ssl->EVP_PKEY_free);
  if (!key)
    return false;
  std::unique_ptr<EVP_MD_CTX, decltype(ssl->EVP_MD_CTX_free)> ctx(ssl->EVP_MD_CTX_new(),
                                                                  ssl->EVP_MD_CTX_free);
  // The digest argument stays null because Ed25519 does its own hashing and takes the message in
  // one call.
  if (!ctx || ssl->EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    return false;
  // Only 1 means a valid signature; a mismatch gives 0 and an error may be negative, which would
  // count as true if tested as a plain bool.
  return ssl->EVP_DigestVerify(
             ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
             size_t(signature.size()), reinterpret_cast<const unsigned char *>(data.constData()),
             size_t(data.size())) == 1;
}

std::optional<SignedUpdate> parseSignatureFile(const QByteArray &text, QString *error) {
  const auto refuse = [error](const QString &why) -> std::optional<SignedUpdate> {
    if (error)
      *error = why;
    return std::nullopt;
  };
  if (text.size() > kMaxSignatureFileBytes)
    return refuse(QStringLiteral("the signature file is too large"));
  QList<QByteArray> lines = text.split('\n');
  // Blank lines at the end are dropped, so a final newline does not count as a sixth line.
  while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
    lines.removeLast();
  if (lines.size() != 5 || lines[0] != "Korvel update")
    return refuse(QStringLiteral("it is not a Korvel update signature"));
  const char *const names[] = {"version: ", "size: ", "sha256: ", "signature: "};
  QByteArray values[4];
  // Each name is expected at its fixed place, so swapped or repeated fields are refused along with
  // absent ones.
  for (int i = 0; i < 4; ++i) {
    if (!lines[i + 1].startsWith(names[i]))
      return refuse(
          QStringLiteral("the line \"%1\" is missing").arg(QLatin1String(names[i]).trimmed()));
    values[i] = lines[i + 1].mid(qsizetype(std::strlen(names[i])));
  }
  SignedUpdate update;
  static const QRegularExpression versionText(QStringLiteral("^[0-9A-Za-z.+\\-]{1,64}$"));
  update.version = QString::fromLatin1(values[0]);
  if (!versionText.match(update.version).hasMatch())
    return refuse(QStringLiteral("the version is not valid"));
  // No sign, no leading zero and at most 12 digits, so zero is refused and toLongLong() cannot
  // overflow.
  static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,11}$"));
  if (!digits.match(QString::fromLatin1(values[1])).hasMatch())
    return refuse(QStringLiteral("the size is not valid"));
  update.size = values[1].toLongLong();
  if (update.size > kMaxInstallerBytes)
    return refuse(QStringLiteral("the installer is larger than an update may be"));
  static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
  if (!hex.match(QString::fromLatin1(values[2])).hasMatch())
    return refuse(QStringLiteral("the digest is not valid"));
  update.sha256 = QByteArray::fromHex(values[2]);
  const auto signature = decodeSignature(values[3]);
  if (!signature)
    return refuse(QStringLiteral("the signature is not valid"));
  update.signature = *signature;
  // Takes the original bytes up to and including the newline that ends the sha256 line. The
  // signature covers that newline too, so dropping the + 1 would make every check fail. The first
  // match is the right one, as the four lines before it have been checked by now.
  update.signedText = text.left(text.indexOf("\nsignature: ") + 1);
  return update;
}

bool verifyStatement(const SignedUpdate &update, const QByteArray &publicKey) {
  return verify(update.signedText, update.signature, publicKey);
}

bool fileMatches(const QString &path, const SignedUpdate &update) {
  QFile f(path);
  // The size is compared first, which spares hashing a file that cannot match.
  if (!f.open(QIODevice::ReadOnly) || f.size() != update.size)
    return false;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // The second size check catches a file that changed length while it was being read.
  return hash.addData(&f) && f.size() == update.size && hash.result() == update.sha256;
}

} // namespace UpdateSignature
