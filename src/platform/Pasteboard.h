#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

class QClipboard;

namespace platform {

// The general pasteboard: the system clipboard seen as an ordered set of
// typed data items with a change count. Type names are either the
// platform's own (PDFType, TIFFType, FileNamesType, PNGType, ColorType) or
// private names that travel as they are.
//
// The change count grows by one each time the clipboard's content is
// replaced, by this process or by another one, so a reader can tell
// whether the content is still the one it wrote or read last.
class Pasteboard : public QObject {
  Q_OBJECT
public:
  static const QString PDFType;       // application/pdf
  static const QString TIFFType;      // image/tiff
  static const QString PNGType;       // image/png
  static const QString FileNamesType; // text/uri-list, local files only
  static const QString ColorType;     // application/x-color

  static Pasteboard &general();

  // A pasteboard over the given clipboard (tests may pass their own).
  explicit Pasteboard(QClipboard *clipboard, QObject *parent = nullptr);

  qint64 changeCount() const { return changeCount_; }

  // Replaces the whole content by these items, in order of preference,
  // with one change of the change count; answers the new count.
  qint64 writeItems(const QList<QPair<QString, QByteArray>> &items);

  // The declared types, in the order they were written.
  QStringList types() const;
  // The first of the wanted types that the pasteboard holds, or "".
  QString availableTypeFromArray(const QStringList &wanted) const;
  // The data of one type; empty when absent.
  QByteArray dataForType(const QString &type) const;
  // Local file names listed under FileNamesType.
  QStringList fileNames() const;

  // The MIME format a type name travels under.
  static QString mimeFormatForType(const QString &type);

Q_SIGNALS:
  void changed(qint64 changeCount);

private:
  QClipboard *clipboard_;
  qint64 changeCount_ = 0;
};

} // namespace platform
