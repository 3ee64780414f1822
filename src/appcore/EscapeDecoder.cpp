/*
 * Decodes in a single pass from left to right, building a separate output. At each position the
 * text either matches a table sequence, which is replaced and skipped whole, or gives up one
 * character unchanged. Since the output is never read back, "%2520" becomes "%20" and stays so.
 */
#include "appcore/EscapeDecoder.h"

#include <array>
#include <utility>

QString decodeSpecialChars(const QString &text) {
  // No sequence is the start of another, so the order of entries does not affect the result; an
  // added one should keep that true. Matching is case-sensitive: "%3F" is decoded, "%3f" is copied
  // as it is.
  static const std::array<std::pair<QLatin1String, QChar>, 16> table{{
      {QLatin1String("&amp;"), QLatin1Char('&')},
      {QLatin1String("&quot;"), QLatin1Char('"')},
      {QLatin1String("&gt;"), QLatin1Char('>')},
      {QLatin1String("&lt;"), QLatin1Char('<')},
      {QLatin1String("&#47;"), QLatin1Char('/')},
      {QLatin1String("&#34;"), QLatin1Char('"')},
      {QLatin1String("&%23;"), QLatin1Char('#')},
      {QLatin1String("&#39;"), QLatin1Char('\'')},
      {QLatin1String("&%24;"), QLatin1Char('$')},
      {QLatin1String("%20"), QLatin1Char(' ')},
      {QLatin1String("%25"), QLatin1Char('%')},
      {QLatin1String("%22"), QLatin1Char('"')},
      {QLatin1String("%3F"), QLatin1Char('?')},
      {QLatin1String("%5B"), QLatin1Char('[')},
      {QLatin1String("%5D"), QLatin1Char(']')},
      {QLatin1String("&#92;"), QLatin1Char('\\')},
  }};
  QString out;
  // Each sequence shrinks to one character, so the output never outgrows the input.
  out.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    const QChar c = text.at(i);
    bool matched = false;
    if (c == QLatin1Char('&') || c == QLatin1Char('%')) {
      for (const auto &[sequence, replacement] : table) {
        if (QStringView(text).mid(i).startsWith(sequence)) {
          out.append(replacement);
          i += sequence.size();
          matched = true;
          break;
        }
      }
    }
    // Also reached by a '&' or '%' that begins no known sequence.
    if (!matched) {
      out.append(c);
      ++i;
    }
  }
  return out;
}
