/*
 * Turns an XML property list into nested QVariants by recursive descent over one QXmlStreamReader.
 * read() loads the file for parse(), which checks the plist wrapper and hands the element inside
 * to readValue(). Parsing failures are raised on the reader itself, so they stop the recursion and
 * parse() reports them in one place. readStringTable() narrows the result to a dictionary of
 * texts.
 */
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QXmlStreamReader>

namespace platform::PropertyList {

namespace {

// Reads the element the reader stands on (a start element) and everything
// inside it; leaves the reader on its end element.
QVariant readValue(QXmlStreamReader &xml) {
  const auto tag = xml.name();
  if (tag == u"dict") {
    QVariantMap map;
    while (xml.readNextStartElement()) {
      if (xml.name() != u"key") {
        xml.raiseError(QStringLiteral("dictionary entry without a key"));
        return {};
      }
      const QString key = xml.readElementText();
      if (!xml.readNextStartElement()) {
        xml.raiseError(QStringLiteral("key \"%1\" without a value").arg(key));
        return {};
      }
      // The call ends on the value's end element, so the next loop step finds the following key or
      // the end of the dictionary.
      const QVariant value = readValue(xml);
      if (xml.hasError())
        return {};
      // A repeated key keeps its last value.
      map.insert(key, value);
    }
    return map;
  }
  if (tag == u"array") {
    QVariantList list;
    while (xml.readNextStartElement()) {
      list.append(readValue(xml));
      if (xml.hasError())
        return {};
    }
    return list;
  }
  if (tag == u"string")
    return xml.readElementText();
  if (tag == u"integer") {
    bool ok = false;
    // Surrounding white space is accepted, so " 42 " gives 42; empty text or "4.5" is an error.
    const qint64 v = xml.readElementText().trimmed().toLongLong(&ok);
    if (!ok)
      xml.raiseError(QStringLiteral("bad integer"));
    return v;
  }
  if (tag == u"real") {
    bool ok = false;
    const double v = xml.readElementText().trimmed().toDouble(&ok);
    if (!ok)
      xml.raiseError(QStringLiteral("bad real"));
    return v;
  }
  if (tag == u"true" || tag == u"false") {
    const bool v = tag == u"true";
    // Moves to the end element, as the callers' loops expect.
    xml.skipCurrentElement();
    return v;
  }
  // The decoder skips characters outside the Base64 alphabet, so line breaks and indentation do no
  // harm.
  if (tag == u"data")
    return QByteArray::fromBase64(xml.readElementText().toLatin1());
  if (tag == u"date") {
    QDateTime d = QDateTime::fromString(xml.readElementText().trimmed(), Qt::ISODate);
    if (!d.isValid())
      xml.raiseError(QStringLiteral("bad date"));
    // Noon at +02:00 becomes 10:00 UTC.
    return d.toUTC();
  }
  xml.raiseError(QStringLiteral("unknown element <%1>").arg(tag.toString()));
  return {};
}

} // namespace

QVariant parse(const QByteArray &bytes, QString *error) {
  QXmlStreamReader xml(bytes);
  QVariant result;
  if (xml.readNextStartElement()) {
    if (xml.name() != u"plist") {
      xml.raiseError(QStringLiteral("not a property list"));
    } else if (xml.readNextStartElement()) {
      result = readValue(xml);
    } else if (!xml.hasError()) {
      xml.raiseError(QStringLiteral("empty property list"));
    }
  } else if (!xml.hasError()) {
    // Raised only when the reader has no error yet, so a syntax error keeps its own message.
    xml.raiseError(QStringLiteral("empty document"));
  }
  if (xml.hasError()) {
    if (error)
      *error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
    return {};
  }
  return result;
}

QVariant read(const QString &path, QString *error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error)
      *error = f.errorString();
    return {};
  }
  return parse(f.readAll(), error);
}

std::optional<QMap<QString, QString>> readStringTable(const QString &path) {
  const QVariant root = read(path);
  // A failed read gives an invalid value, which also ends here; an empty dictionary passes and
  // gives an empty table.
  if (root.typeId() != QMetaType::QVariantMap)
    return std::nullopt;
  QMap<QString, QString> table;
  const QVariantMap map = root.toMap();
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
    // Nothing is converted: an integer 3 rejects the whole table instead of becoming "3".
    if (it.value().typeId() != QMetaType::QString)
      return std::nullopt;
    table.insert(it.key(), it.value().toString());
  }
  return table;
}

} // namespace platform::PropertyList
