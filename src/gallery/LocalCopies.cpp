/*
 * Works out where a gallery record's local copy may lie and which addresses may be used for it.
 * The kind read from the name's extension picks the history folder, and existingCopy tries that
 * place before the download folder. downloadUrl turns the record's storage link into the address
 * to fetch, adding the session only for the service's own host. Nothing is kept between calls, and
 * failure shows as an empty path or an invalid URL, so callers must test the result.
 */
#include "gallery/LocalCopies.h"

#include "platform/Folders.h"
#include "service/KorvelServiceProvider.h"
#include "service/upload/AttachmentDownloader.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUrlQuery>

namespace LocalCopies {

namespace {

// The text after the last dot, in lower case: "a.tar.GZ" gives "gz". A name without a dot, or
// ending in one, gives an empty string, which kindOf treats as Other.
QString extensionOf(const QString &name) {
  const QString safe = AttachmentDownloader::safeBaseName(name);
  const int dot = safe.lastIndexOf('.');
  return dot < 0 ? QString() : safe.mid(dot + 1).toLower();
}

// The joined path, or empty when it would leave the folder.
QString inside(const QString &folder, const QString &name) {
  if (name.isEmpty())
    return {};
  const QString path = QDir(folder).filePath(name);
  // The file's parent must be the folder itself, so both "../x.png" and "sub/x.png" are refused.
  // cleanPath resolves ".." and doubled slashes first; without it, equal folders could compare as
  // different.
  if (QDir::cleanPath(QFileInfo(path).absolutePath()) !=
      QDir::cleanPath(QDir(folder).absolutePath()))
    return {};
  return path;
}

} // namespace

Kind kindOf(const QString &fileName) {
  static const QSet<QString> images{"png",  "jpg",  "jpeg", "bmp", "tif", "tiff", "webp",
                                    "heic", "heif", "ico",  "svg", "pbm", "pgm",  "ppm",
                                    "xbm",  "xpm",  "jp2",  "tga", "icns"};
  static const QSet<QString> movies{"mp4",  "m4v", "mov", "avi", "mkv", "webm", "mpg",
                                    "mpeg", "3gp", "wmv", "flv", "ogv", "ts",   "mts"};
  const QString ext = extensionOf(fileName);
  if (ext == QLatin1String("gif"))
    return Kind::Gif;
  if (images.contains(ext))
    return Kind::Image;
  if (movies.contains(ext))
    return Kind::Movie;
  return Kind::Other;
}

QString historyCopyPath(const Files &record) {
  const QString name = AttachmentDownloader::safeBaseName(record.m_fileName);
  switch (kindOf(name)) {
  case Kind::Image:
    return inside(platform::Folders::documents(), name);
  case Kind::Gif:
  case Kind::Movie:
    return inside(platform::Folders::documents() + QStringLiteral("/AnnotateVideo"), name);
  case Kind::Other:
    break;
  }
  return {};
}

// Asks the downloader for its own naming, so that a file fetched earlier is found again under the
// same name.
QString downloadedCopyPath(const Files &record) {
  return AttachmentDownloader::destinationFor(
      KorvelServiceProvider::sharedInstance()->GetDefaultDownloadPath(), record.m_fileName,
      record.m_fid, true);
}

QString existingCopy(const Files &record) {
  for (const QString &path : {historyCopyPath(record), downloadedCopyPath(record)})
    if (!path.isEmpty() && QFileInfo(path).isFile())
      return path;
  return {};
}

QUrl downloadUrl(const Files &record, const QString &serviceHost, const QString &sessionToken) {
  QUrl url(record.m_storageUrl, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty())
    return {};
  QUrlQuery query(url);
  // A link that already carries a session under either name goes back unchanged, so no second one
  // is added.
  if (query.hasQueryItem(QStringLiteral("_tessel_session_id")) ||
      query.hasQueryItem(QStringLiteral("tessel_session_id")))
    return url;
  // The port takes part only when the link spells it out: "host:8443" matches a serviceHost of
  // "host:8443" but not plain "host".
  const QString authority =
      url.port() > 0 ? url.host() + ':' + QString::number(url.port()) : url.host();
  // The session travels only encrypted: never on a plain http address.
  if (url.scheme() == QLatin1String("https") && !serviceHost.isEmpty() && !sessionToken.isEmpty() &&
      authority.compare(serviceHost, Qt::CaseInsensitive) == 0) {
    // Encoded beforehand because QUrlQuery leaves a plus sign as it is and a server may read that
    // as a space: "a+b" is sent as "a%2Bb".
    query.addQueryItem(QStringLiteral("_tessel_session_id"),
                       QString::fromLatin1(QUrl::toPercentEncoding(sessionToken)));
    url.setQuery(query);
  }
  return url;
}

// A missing domain or session becomes an empty string, which makes the other overload return the
// link without a token.
QUrl downloadUrl(const Files &record) {
  auto *provider = KorvelServiceProvider::sharedInstance();
  return downloadUrl(record, provider->GetServerURL().value_or(QString()),
                     provider->GetZelcorSessionID().value_or(QString()));
}

QUrl openableWebUrl(const QString &text) {
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
    return {};
  return url;
}

} // namespace LocalCopies
