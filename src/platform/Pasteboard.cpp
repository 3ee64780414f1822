/*
 * Presents the system clipboard as typed items and counts its changes. Reads ask the clipboard
 * each time, so only the count is kept here; without a clipboard they come back empty. The count
 * moves through the clipboard's own signal or, when that has not arrived by the end of a write, in
 * writeItems itself.
 */
#include "platform/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace platform {

const QString Pasteboard::PDFType = QStringLiteral("application/pdf");
const QString Pasteboard::TIFFType = QStringLiteral("image/tiff");
const QString Pasteboard::PNGType = QStringLiteral("image/png");
const QString Pasteboard::FileNamesType = QStringLiteral("text/uri-list");
const QString Pasteboard::ColorType = QStringLiteral("application/x-color");

Pasteboard &Pasteboard::general() {
  // Never deleted, so it is not torn down during static destruction. The QGuiApplication must
  // exist before the first call, because the clipboard pointer fetched then is kept.
  static Pasteboard *instance = new Pasteboard(QGuiApplication::clipboard());
  return *instance;
}

Pasteboard::Pasteboard(QClipboard *clipboard, QObject *parent)
    : QObject(parent), clipboard_(clipboard) {
  if (clipboard_) {
    connect(clipboard_, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
      // The signal also reports other modes, such as the X11 mouse selection, which must not move
      // the count.
      if (mode != QClipboard::Clipboard)
        return;
      ++changeCount_;
      Q_EMIT changed(changeCount_);
    });
  }
}

QString Pasteboard::mimeFormatForType(const QString &type) {
  // Private type names contain spaces and capitals; X11 atoms take them as
  // they are, so they travel unchanged.
  return type;
}

qint64 Pasteboard::writeItems(const QList<QPair<QString, QByteArray>> &items) {
  auto *data = new QMimeData;
  for (const auto &item : items)
    data->setData(mimeFormatForType(item.first), item.second);
  // Tells whether the signal arrived during setMimeData: from a count of 4, it has then already
  // made it 5 and the step below is skipped; otherwise that step makes it 5.
  const qint64 before = changeCount_;
  // The clipboard takes ownership of data; without one it is deleted here, and the count still
  // advances.
  if (clipboard_)
    clipboard_->setMimeData(data, QClipboard::Clipboard);
  else
    delete data;
  // Some platforms report the change later or not at all for our own write.
  if (changeCount_ == before) {
    ++changeCount_;
    Q_EMIT changed(changeCount_);
  }
  return changeCount_;
}

QStringList Pasteboard::types() const {
  const QMimeData *data = clipboard_ ? clipboard_->mimeData(QClipboard::Clipboard) : nullptr;
  return data ? data->formats() : QStringList{};
}

QString Pasteboard::availableTypeFromArray(const QStringList &wanted) const {
  const QStringList have = types();
  // The caller's order decides: wanted PNG then TIFF gives PNG even if the clipboard lists TIFF
  // first.
  for (const QString &type : wanted)
    if (have.contains(mimeFormatForType(type)))
      return type;
  return {};
}

QByteArray Pasteboard::dataForType(const QString &type) const {
  const QMimeData *data = clipboard_ ? clipboard_->mimeData(QClipboard::Clipboard) : nullptr;
  return data ? data->data(mimeFormatForType(type)) : QByteArray{};
}

QStringList Pasteboard::fileNames() const {
  const QMimeData *data = clipboard_ ? clipboard_->mimeData(QClipboard::Clipboard) : nullptr;
  QStringList names;
  if (!data || !data->hasUrls())
    return names;
  // Web addresses and other non-local URLs are skipped, so the list can be empty although URLs are
  // present.
  for (const QUrl &url : data->urls())
    if (url.isLocalFile())
      names << url.toLocalFile();
  return names;
}

} // namespace platform
