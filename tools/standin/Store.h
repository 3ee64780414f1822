/*
 * Declares the records and the class that hold the service's state in memory: maps of users and
 * files by id, and of sessions by token. One mutex is shared by the maps and the id counters.
 * Lookups hand out copies in std::optional, with nullopt standing for no match, so a caller can go
 * on using a record without holding the lock. A change to such a copy has to be passed back, for a
 * file through updateFile(). main() calls load() before it hands the store to anything else.
 */
#pragma once

// Accounts, sessions and uploaded files of the stand-in, kept as JSON files
// (and file contents) in one data folder so they survive restarts.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <mutex>
#include <optional>

namespace standin {

struct User {
  qint64 id = 0;
  QString email;
  QString name;
  QString domain; // tenant (company domain), e.g. "demo"
  QString photo;
  QByteArray salt;
  QByteArray hash;
  bool firstLogin = false;
  qint64 createdAt = 0;
};

struct FileRecord {
  qint64 id = 0;
  qint64 userId = 0;
  qint64 size = 0;
  qint64 createdAt = 0;
  qint64 updatedAt = 0;
  int docType = 0;
  QString fileName;
  QString contentType;
  QString tags;
  QString publicKey; // unguessable part of the public and preview links
  QString sha256;
  bool hasThumbnail = false;
};

class Store {
public:
  explicit Store(const QString &dataDir);
  bool load(QString *error);

  QString dataDir() const { return m_dir; }
  QString contentPath(qint64 fileId) const;
  QString thumbnailPath(qint64 fileId) const;
  QString newTempPath() const;

  // Accounts.
  User addOrReplaceUser(const QString &email, const QString &password, const QString &domain,
                        const QString &name, bool firstLogin);
  std::optional<User> userByEmail(const QString &email) const;
  std::optional<User> userById(qint64 id) const;
  bool checkPassword(qint64 userId, const QString &password) const;
  bool setPassword(qint64 userId, const QString &password, bool firstLogin);
  bool domainExists(const QString &domain) const;
  QList<User> users() const;

  // Sessions.
  QString createSession(qint64 userId);
  std::optional<User> userForSession(const QString &token) const;
  void endSession(const QString &token);
  void endAllSessions();

  // Files.
  FileRecord addFile(FileRecord rec, const QString &tempContentPath, QString *error);
  std::optional<FileRecord> file(qint64 id) const;
  std::optional<FileRecord> fileByPublicKey(const QString &key) const;
  QList<FileRecord> filesOf(qint64 userId) const;
  bool updateFile(const FileRecord &rec);
  bool removeFile(qint64 id);
  bool storeThumbnail(qint64 id, const QString &tempPath);

  // Problem-report feed entries.
  qint64 addFeed(qint64 userId, const QByteArray &feedJson);

private:
  bool saveUsers();
  bool saveSessions();
  bool saveFiles();
  bool saveState();

  QString m_dir;
  // Mutable so that the const lookups can lock it too.
  mutable std::mutex m_mutex;
  QMap<qint64, User> m_users;
  // Session token to user id; the token is the key, so a request's token is looked up directly.
  QMap<QString, qint64> m_sessions;
  QMap<qint64, FileRecord> m_files;
  // Starting values for a Store that has loaded nothing yet.
  qint64 m_nextUserId = 1001;
  qint64 m_nextFileId = 5001;
  qint64 m_nextFeedId = 1;
};

} // namespace standin
