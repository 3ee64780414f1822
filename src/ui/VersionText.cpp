#include "ui/VersionText.h"

namespace ui {

int compareVersionTexts(const QString &a, const QString &b) {
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a.at(i).isDigit() && b.at(j).isDigit()) {
      qsizetype ei = i, ej = j;
      while (ei < a.size() && a.at(ei).isDigit())
        ++ei;
      while (ej < b.size() && b.at(ej).isDigit())
        ++ej;
      // Compare as numbers of any length: without leading zeros, the longer
      // run is larger; equal lengths compare digit by digit.
      QStringView ra = QStringView(a).mid(i, ei - i), rb = QStringView(b).mid(j, ej - j);
      while (ra.size() > 1 && ra.front() == u'0')
        ra = ra.mid(1);
      while (rb.size() > 1 && rb.front() == u'0')
        rb = rb.mid(1);
      if (ra.size() != rb.size())
        return ra.size() < rb.size() ? -1 : 1;
      if (const int c = ra.compare(rb); c != 0)
        return c < 0 ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    if (a.at(i) != b.at(j))
      return a.at(i) < b.at(j) ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size())
    return 1;
  if (j < b.size())
    return -1;
  return 0;
}

} // namespace ui
