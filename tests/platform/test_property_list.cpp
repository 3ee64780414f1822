/*
 * Feeds small XML property lists to PropertyList::parse() and looks at the QVariant it returns. A
 * good document gives a map whose entries have the Qt type of their element; a broken one gives an
 * invalid variant and fills in the error text.
 */
#include "platform/PropertyList.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace platform;

namespace {
// Adds the header and root element around a body. The broken documents are spelled out whole,
// because some of them lack just that.
QByteArray plist(const QByteArray &body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}
} // namespace

TEST(PropertyList, ReadsEveryValueKind) {
  const QVariant v = PropertyList::parse(
      plist("<dict><key>s</key><string>a &amp; b</string><key>i</key><integer>-42</integer>"
            "<key>r</key><real>2.5</real><key>t</key><true/><key>f</key><false/>"
            "<key>d</key><data>AAH/</data><key>when</key><date>2024-01-02T03:04:05Z</date>"
            "<key>a</key><array><string>x</string><integer>1</integer></array>"
            "<!-- a comment --><key>n</key><dict/></dict>"));
  const QVariantMap m = v.toMap();
  EXPECT_EQ(m.value("s").toString(), "a & b");
  EXPECT_EQ(m.value("i").toLongLong(), -42);
  EXPECT_DOUBLE_EQ(m.value("r").toDouble(), 2.5);
  EXPECT_EQ(m.value("t"), QVariant(true));
  EXPECT_EQ(m.value("f"), QVariant(false));
  // The length is given because the data begins with a zero byte, which would otherwise end the
  // literal at once.
  EXPECT_EQ(m.value("d").toByteArray(), QByteArray("\x00\x01\xff", 3));
  EXPECT_EQ(m.value("when").toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
  // Integers are expected as 64-bit values, even one as small as 1.
  EXPECT_EQ(m.value("a").toList(), (QVariantList{"x", qint64(1)}));
  EXPECT_TRUE(m.value("n").toMap().isEmpty());
}

TEST(PropertyList, RejectsBrokenDocuments) {
  // In order: a key without a value, no plist root, a value without a key, no XML at all, an
  // integer that is not a number, and empty input.
  for (const QByteArray &bad :
       {QByteArray("<plist><dict><key>a</key></dict></plist>"), QByteArray("<dict/>"),
        QByteArray("<plist><dict><string>x</string></dict></plist>"), QByteArray("not xml"),
        QByteArray("<plist><integer>x</integer></plist>"), QByteArray()}) {
    // New for each document, so a text in it must come from this parse.
    QString error;
    EXPECT_FALSE(PropertyList::parse(bad, &error).isValid()) << bad.constData();
    EXPECT_FALSE(error.isEmpty());
  }
}
