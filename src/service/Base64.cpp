/*
 * Turns bytes into Base64 text and back with one 64-character alphabet, which the decoder inverts
 * into a lookup table. Encoding ends in encode_length; decoding runs from text to ASCII bytes,
 * then decode_length, then UTF-8 if a string is wanted, and a nullopt from one stage is passed on
 * by the next. The table is the only lasting state and never changes once built, so calls need no
 * order.
 */
#include "service/Base64.h"

#include <QFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <array>

namespace Base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Built on the first call and then shared. Entries for characters outside the alphabet stay 0, the
// value of 'A', which gives the decoder its leniency.
const std::array<unsigned char, 128> &decodeTable() {
  static const std::array<unsigned char, 128> table = [] {
    std::array<unsigned char, 128> t{};
    for (unsigned char i = 0; i < 64; ++i)
      t[static_cast<unsigned char>(kAlphabet[i])] = i;
    return t;
  }();
  return table;
}

// Refuses the whole text at the first non-ASCII character. Narrowing it to a byte could turn it
// into a valid letter: U+0141 would become 0x41, 'A'.
std::optional<QByteArray> asciiBytes(const QString &text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  for (QChar c : text) {
    if (c.unicode() > 127)
      return std::nullopt;
    bytes.append(char(c.unicode()));
  }
  return bytes;
}

} // namespace

QString encode_length(const char *bytes, qsizetype count) {
  QString out;
  if (!bytes || count <= 0)
    return out;
  out.reserve(4 * ((count + 2) / 3));
  const auto *in = reinterpret_cast<const unsigned char *>(bytes);
  for (qsizetype i = 0; i < count; i += 3) {
    const qsizetype n = qMin<qsizetype>(3, count - i);
    // Absent bytes count as zero bits: the single byte 0x4D gives 0x4D0000, whose top two groups
    // are 19 and 16, so the output is "TQ==".
    const quint32 v = (quint32(in[i]) << 16) | (n > 1 ? quint32(in[i + 1]) << 8 : 0) |
                      (n > 2 ? quint32(in[i + 2]) : 0);
    out += QLatin1Char(kAlphabet[(v >> 18) & 63]);
    out += QLatin1Char(kAlphabet[(v >> 12) & 63]);
    out += n > 1 ? QLatin1Char(kAlphabet[(v >> 6) & 63]) : QLatin1Char('=');
    out += n > 2 ? QLatin1Char(kAlphabet[v & 63]) : QLatin1Char('=');
  }
  return out;
}

QString encode(const QByteArray &data) {
  return encode_length(data.constData(), data.size());
}

std::optional<QByteArray> decode_length(const char *characters, qsizetype count) {
  if (!characters || count % 4 != 0)
    return std::nullopt;
  qsizetype pads = 0;
  while (pads < count && characters[count - 1 - pads] == '=')
    ++pads;
  // Integer division drops the padding's share: "TQ==" gives (12 - 6) / 4 = 1 byte, "TWE=" gives
  // (12 - 3) / 4 = 2.
  const qsizetype outLength = (count * 3 - 3 * pads) / 4;
  const qsizetype remaining = count - pads;
  const auto &table = decodeTable();
  const auto value = [&](qsizetype i) -> quint32 {
    if (i >= remaining)
      return 0; // a missing character counts as "A"
    const auto c = static_cast<unsigned char>(characters[i]);
    return c < 128 ? table[c] : 0;
  };
  QByteArray out;
  out.reserve(outLength);
  for (qsizetype i = 0; i < remaining && out.size() < outLength; i += 4) {
    const quint32 v = (value(i) << 18) | (value(i + 1) << 12) | (value(i + 2) << 6) | value(i + 3);
    const char group[3] = {char((v >> 16) & 0xff), char((v >> 8) & 0xff), char(v & 0xff)};
    for (char b : group)
      if (out.size() < outLength)
        out.append(b);
  }
  return out;
}

std::optional<QByteArray> decode(const QString &text) {
  const auto bytes = asciiBytes(text);
  if (!bytes)
    return std::nullopt;
  return decode_length(bytes->constData(), bytes->size());
}

std::optional<QString> decodeString(const QString &text) {
  const auto bytes = decode(text);
  if (!bytes)
    return std::nullopt;
  // Stateless makes a multi-byte character cut off at the end count as an error instead of being
  // held for a next call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString result = decoder.decode(*bytes);
  if (decoder.hasError())
    return std::nullopt;
  return result;
}

std::optional<QString> encodeWithFileName(const QString &fileName) {
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (fileName.contains('/'))
    return std::nullopt; // a name, never a path
  QFile file(docs + '/' + fileName);
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  return encode(file.readAll());
}

} // namespace Base64
