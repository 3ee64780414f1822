#pragma once

#include "sharing/Files.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

// The in-memory model of the uploads gallery: each page of the hosted
// service's file list becomes `Files` records, filed by type into four lists
// of day sections (media = images and videos, images, videos, other files),
// with one next-page counter per type, the total the server reported and
// the order of the last request. Nothing is kept on disk. Main thread only.
//
// Type codes: 0 media, 1 images, 2 videos, 4 (and any other value) other
// files, -1 every type.
class FileManager : public QObject {
  Q_OBJECT
public:
  static FileManager *sharedInstance();
  explicit FileManager(QObject *parent = nullptr);

  // How a page is asked for: the service provider's file-list starter
  // unless a test installs its own.
  using PageRequester = std::function<void(qint64 type, qint64 page, bool ascending)>;
  void setPageRequester(PageRequester requester) { requester_ = std::move(requester); }

  bool isAscending = false;
  qint32 totalCount = 0;
  qint64 type = 0; // of the last request

  // Asks for the type's next page in that order, then counts it asked.
  void getNextPageForType_isAscending(qint64 type, bool ascending);
  // Empties the type's lists and asks for page 1; the next page asked for
  // after it is page 2.
  void refreshPageForType_isAscending(qint64 type, bool ascending);

  // The provider's file-list answer, in this order: which request it
  // answers (when known), the total, the files.
  void pageAnswered(const QString &filter, qint64 page);
  void setTotalCount(qint64 count);
  void processResponseFilesArray(const QVariantList &files);

  const FileSections &getMediaFiles() const { return mediaFilesArray; }
  const FileSections &getImageFiles() const { return imageFilesArray; }
  const FileSections &getVideoFiles() const { return videoFilesArray; }
  const FileSections &getOtherFiles() const { return otherFilesArray; }
  // The list of a tab (0 media, 1 images, 2 videos, other values files).
  const FileSections &listForType(qint64 type) const;
  int getNumberOfSectionsForType(qint64 type) const { return int(listForType(type).size()); }

  // Takes the file with this id out of every list; a day left empty goes
  // too. Answers whether any list held it.
  bool removeFileWithId(qint64 id);
  // The record with this id in any list, or nullptr.
  FilesPtr fileWithId(qint64 id) const;
  // Whether a record other than the one with exceptId carries the tag
  // (compared without case).
  bool isTagUsedByOtherFile(const QString &tag, qint64 exceptId) const;

  void removeAllData();

  qint64 getPageIndexForType(qint64 type) const;
  void setpageIndex_ForType(qint64 page, qint64 type);
  static QString pageKeyForType(qint64 type);
  // The type whose counter a request with this filter moved; nullopt for
  // the all-types filter, which no tab pages with.
  static std::optional<qint64> typeForFilter(const QString &filter);

  // A record made from one file dictionary of the list; nullptr when it has
  // no usable id or day.
  static FilesPtr recordFromDictionary(const QVariantMap &file);

  QVariantMap pageDictionary;

signals:
  // A list changed (a page was filed, a refresh emptied lists, a file left).
  void listsChanged();

private:
  FileSections &mutableList(qint64 type);
  void sortAll();

  FileSections imageFilesArray;
  FileSections videoFilesArray;
  FileSections otherFilesArray;
  FileSections mediaFilesArray;
  PageRequester requester_;
  struct Answered {
    QString filter;
    qint64 page = 0;
  };
  std::optional<Answered> answered_;
};
