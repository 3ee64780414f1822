/*
 * Keeps users, sessions and file records in memory under one mutex and mirrors them to JSON files
 * in a data folder, with file contents stored beside them in a folder per file id. load() must run
 * before the rest, because it creates the folders, fills the maps and sets the id counters.
 * Lookups answer from memory and hand back copies, while changes edit a map and then rewrite the
 * whole matching JSON file. Uploads arrive as temporary files, which are moved into place under
 * the record's id. Feed posts are only appended to a log and not held in memory.
 */
#include "Store.h"

#include "Crypto.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace standin {

namespace {

qint64 now() {
  return QDateTime::currentSecsSinceEpoch();
}

// A missing, unreadable or malformed file gives a null document, whose array() and object() are
// empty, so a first run simply starts with no data.
QJsonDocument readJson(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return QJsonDocument::fromJson(f.readAll());
}

// QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed write
// leaves the previous JSON intact. commit() also reports an earlier write error.
bool writeJson(const QString &path, const QJsonDocument &doc) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly))
    return false;
  // Narrowed to the owner before any data goes in, since these files hold password hashes and
  // session tokens.
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  f.write(doc.toJson(QJsonDocument::Indented));
  return f.commit();
}

// Salt and hash are raw bytes, so they travel as base64 text. The keys must stay in step with
// userFromJson().
QJsonObject toJson(const User &u) {
  return {{"id", u.id},
          {"email", u.email},
          {"name", u.name},
          {"domain", u.domain},
          {"photo", u.photo},
          {"salt", QString::fromLatin1(u.salt.toBase64())},
          {"hash", QString::fromLatin1(u.hash.toBase64())},
          {"first_login", u.firstLogin},
          {"created_at", u.createdAt}};
}

// Missing or mistyped fields become zero, false or empty instead of failing. An entry without a
// usable id thus gets id 0, which load() drops.
User userFromJson(const QJsonObject &o) {
  User u;
  u.id = o.value("id").toInteger();
  u.email = o.value("email").toString();
  u.name = o.value("name").toString();
  u.domain = o.value("domain").toString();
  u.photo = o.value("photo").toString();
  u.salt = QByteArray::fromBase64(o.value("salt").toString().toLatin1());
  u.hash = QByteArray::fromBase64(o.value("hash").toString().toLatin1());
  u.firstLogin = o.value("first_login").toBool();
  u.createdAt = o.value("created_at").toInteger();
  return u;
}

QJsonObject toJson(const FileRecord &r) {
  return {{"id", r.id},
          {"user_id", r.userId},
          {"size", r.size},
          {"created_at", r.createdAt},
          {"updated_at", r.updatedAt},
          {"doc_type", r.docType},
          {"filename", r.fileName},
          {"content_type", r.contentType},
          {"tags", r.tags},
          {"public_key", r.publicKey},
          {"sha256", r.sha256},
          {"has_thumbnail", r.hasThumbnail}};
}

FileRecord fileFromJson(const QJsonObject &o) {
  FileRecord r;
  r.id = o.value("id").toInteger();
  r.userId = o.value("user_id").toInteger();
  r.size = o.value("size").toInteger();
  r.createdAt = o.value("created_at").toInteger();
  r.updatedAt = o.value("updated_at").toInteger();
  r.docType = o.value("doc_type").toInt();
  r.fileName = o.value("filename").toString();
  r.contentType = o.value("content_type").toString();
  r.tags = o.value("tags").toString();
  r.publicKey = o.value("public_key").toString();
  r.sha256 = o.value("sha256").toString();
  r.hasThumbnail = o.value("has_thumbnail").toBool();
  return r;
}

} // namespace

Store::Store(const QString &dataDir) : m_dir(dataDir) {}

// Fails only when the folders cannot be created; absent JSON files count as empty.
bool Store::load(QString *error) {
  std::lock_guard lock(m_mutex);
  if (!QDir().mkpath(m_dir + "/blobs") || !QDir().mkpath(m_dir + "/tmp")) {
    *error = QStringLiteral("cannot create the data folder %1").arg(m_dir);
    return false;
  }
  QFile::setPermissions(m_dir,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // Partial uploads of an earlier run.
  QDir tmp(m_dir + "/tmp");
  for (const QString &name : tmp.entryList(QDir::Files))
    tmp.remove(name);

  for (const QJsonValue &v : readJson(m_dir + "/users.json").array()) {
    User u = userFromJson(v.toObject());
    if (u.id > 0)
      m_users.insert(u.id, u);
  }
  const QJsonObject sessions = readJson(m_dir + "/sessions.json").object();
  for (auto it = sessions.begin(); it != sessions.end(); ++it)
    m_sessions.insert(it.key(), it.value().toInteger());
  for (const QJsonValue &v : readJson(m_dir + "/files.json").array()) {
    FileRecord r = fileFromJson(v.toObject());
    if (r.id > 0)
      m_files.insert(r.id, r);
  }
  const QJsonObject state = readJson(m_dir + "/state.json").object();
  m_nextUserId = std::max<qint64>(state.value("next_user_id").toInteger(1001), 1001);
  m_nextFileId = std::max<qint64>(state.value("next_file_id").toInteger(5001), 5001);
  m_nextFeedId = std::max<qint64>(state.value("next_feed_id").toInteger(1), 1);
  // users.json is written before state.json, so a stop between the two can leave the counter
  // behind. With user 1005 on disk and a saved counter of 1005, this lifts the next id to 1006
  // instead of handing out 1005 twice. lastKey() is the highest id because the map is sorted.
  if (!m_users.isEmpty())
    m_nextUserId = std::max(m_nextUserId, m_users.lastKey() + 1);
  if (!m_files.isEmpty())
    m_nextFileId = std::max(m_nextFileId, m_files.lastKey() + 1);
  return true;
}

// Built from the id alone, so the file name in the record never reaches the disk path and renaming
// a file moves nothing.
QString Store::contentPath(qint64 fileId) const {
  return m_dir + QStringLiteral("/blobs/%1/content").arg(fileId);
}

QString Store::thumbnailPath(qint64 fileId) const {
  return m_dir + QStringLiteral("/blobs/%1/thumbnail").arg(fileId);
}

// Only makes up a name; the caller creates the file. It lies in the data folder so that storing
// the upload can be a rename within the same tree.
QString Store::newTempPath() const {
  return m_dir + "/tmp/upload-" + randomToken(8);
}

// Takes no lock itself: the caller must hold m_mutex, as for the other save helpers. The counters
// are written only if the user list was.
bool Store::saveUsers() {
  QJsonArray a;
  for (const User &u : m_users)
    a.append(toJson(u));
  return writeJson(m_dir + "/users.json", QJsonDocument(a)) && saveState();
}

bool Store::saveSessions() {
  QJsonObject o;
  for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it)
    o.insert(it.key(), it.value());
  return writeJson(m_dir + "/sessions.json", QJsonDocument(o));
}

bool Store::saveFiles() {
  QJsonArray a;
  for (const FileRecord &r : m_files)
    a.append(toJson(r));
  return writeJson(m_dir + "/files.json", QJsonDocument(a)) && saveState();
}

bool Store::saveState() {
  return writeJson(m_dir + "/state.json",
                   QJsonDocument(QJsonObject{{"next_user_id", m_nextUserId},
                                             {"next_file_id", m_nextFileId},
                                             {"next_feed_id", m_nextFeedId}}));
}

// Matches the email without regard to case. An existing user keeps id, creation time and photo, so
// sessions and files tied to that id still belong to them; name, domain, password and the
// first-login flag are overwritten.
User Store::addOrReplaceUser(const QString &email, const QString &password, const QString &domain,
                             const QString &name, bool firstLogin) {
  std::lock_guard lock(m_mutex);
  User u;
  for (const User &existing : m_users)
    if (existing.email.compare(email, Qt::CaseInsensitive) == 0)
      u = existing;
  // Id 0 means the loop found no match, as issued ids start at 1001.
  if (u.id == 0) {
    u.id = m_nextUserId++;
    u.createdAt = now();
  }
  u.email = email;
  u.name = name.isEmpty() ? email.section('@', 0, 0) : name;
  u.domain = domain;
  u.salt = randomBytes(16);
  u.hash = hashPassword(password, u.salt);
  u.firstLogin = firstLogin;
  m_users.insert(u.id, u);
  saveUsers();
  return u;
}

std::optional<User> Store::userByEmail(const QString &email) const {
  std::lock_guard lock(m_mutex);
  for (const User &u : m_users)
    if (u.email.compare(email.trimmed(), Qt::CaseInsensitive) == 0)
      return u;
  return std::nullopt;
}

std::optional<User> Store::userById(qint64 id) const {
  std::lock_guard lock(m_mutex);
  auto it = m_users.find(id);
  if (it == m_users.end())
    return std::nullopt;
  return *it;
}

// Does not lock here, because userById() takes the mutex itself. The hash is then computed on a
// copy, after the lock is released.
bool Store::checkPassword(qint64 userId, const QString &password) const {
  std::optional<User> u = userById(userId);
  return u && verifyPassword(password, u->salt, u->hash);
}

// Returns false for an unknown id or a failed save; in the latter case the new password still
// applies in memory. Existing sessions are left alone.
bool Store::setPassword(qint64 userId, const QString &password, bool firstLogin) {
  std::lock_guard lock(m_mutex);
  auto it = m_users.find(userId);
  if (it == m_users.end())
    return false;
  it->salt = randomBytes(16);
  it->hash = hashPassword(password, it->salt);
  it->firstLogin = firstLogin;
  return saveUsers();
}

bool Store::domainExists(const QString &domain) const {
  std::lock_guard lock(m_mutex);
  for (const User &u : m_users)
    if (u.domain.compare(domain, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

QList<User> Store::users() const {
  std::lock_guard lock(m_mutex);
  return m_users.values();
}

// The token has no expiry: it lasts, across restarts too, until endSession() or endAllSessions()
// removes it.
QString Store::createSession(qint64 userId) {
  std::lock_guard lock(m_mutex);
  const QString token = randomToken(24);
  m_sessions.insert(token, userId);
  saveSessions();
  return token;
}

std::optional<User> Store::userForSession(const QString &token) const {
  if (token.isEmpty())
    return std::nullopt;
  std::lock_guard lock(m_mutex);
  auto s = m_sessions.find(token);
  if (s == m_sessions.end())
    return std::nullopt;
  // A session may point to a user who is not in the map, for instance if users.json was lost; it
  // then counts as no session.
  auto u = m_users.find(*s);
  if (u == m_users.end())
    return std::nullopt;
  return *u;
}

void Store::endSession(const QString &token) {
  std::lock_guard lock(m_mutex);
  // An unknown token changes nothing, so the file is not rewritten.
  if (m_sessions.remove(token) > 0)
    saveSessions();
}

void Store::endAllSessions() {
  std::lock_guard lock(m_mutex);
  m_sessions.clear();
  saveSessions();
}

// Takes over the temporary file, which is either moved into place or deleted. Any id or public key
// the caller set is replaced. On failure it sets the error and returns a default record.
FileRecord Store::addFile(FileRecord rec, const QString &tempContentPath, QString *error) {
  std::lock_guard lock(m_mutex);
  rec.id = m_nextFileId++;
  rec.publicKey = randomToken(12);
  const QString dir = m_dir + QStringLiteral("/blobs/%1").arg(rec.id);
  QDir().mkpath(dir);
  // The content is moved before the record is added, so a failed move leaves no record without
  // content.
  if (!QFile::rename(tempContentPath, contentPath(rec.id))) {
    *error = QStringLiteral("cannot store the upload");
    QFile::remove(tempContentPath);
    return {};
  }
  m_files.insert(rec.id, rec);
  saveFiles();
  return rec;
}

std::optional<FileRecord> Store::file(qint64 id) const {
  std::lock_guard lock(m_mutex);
  auto it = m_files.find(id);
  if (it == m_files.end())
    return std::nullopt;
  return *it;
}

std::optional<FileRecord> Store::fileByPublicKey(const QString &key) const {
  std::lock_guard lock(m_mutex);
  // The empty check matters because a record loaded without a public key has an empty one, which
  // an empty request key would otherwise match.
  for (const FileRecord &r : m_files)
    if (!key.isEmpty() && r.publicKey == key)
      return r;
  return std::nullopt;
}

QList<FileRecord> Store::filesOf(qint64 userId) const {
  std::lock_guard lock(m_mutex);
  QList<FileRecord> out;
  for (const FileRecord &r : m_files)
    if (r.userId == userId)
      out.append(r);
  return out;
}

// Replaces the whole record, so pass a complete one, such as an edited copy from file(). The check
// above the insert keeps a removed file from coming back.
bool Store::updateFile(const FileRecord &rec) {
  std::lock_guard lock(m_mutex);
  if (!m_files.contains(rec.id))
    return false;
  m_files.insert(rec.id, rec);
  return saveFiles();
}

bool Store::removeFile(qint64 id) {
  std::lock_guard lock(m_mutex);
  if (m_files.remove(id) == 0)
    return false;
  QDir(m_dir + QStringLiteral("/blobs/%1").arg(id)).removeRecursively();
  return saveFiles();
}

// The temporary file is used up whatever the outcome: moved on success, deleted on failure.
bool Store::storeThumbnail(qint64 id, const QString &tempPath) {
  std::lock_guard lock(m_mutex);
  auto it = m_files.find(id);
  if (it == m_files.end()) {
    QFile::remove(tempPath);
    return false;
  }
  // QFile::rename() does not overwrite, so an earlier thumbnail has to go first. If there is none,
  // the failed removal does no harm.
  QFile::remove(thumbnailPath(id));
  if (!QFile::rename(tempPath, thumbnailPath(id))) {
    QFile::remove(tempPath);
    return false;
  }
  it->hasThumbnail = true;
  return saveFiles();
}

qint64 Store::addFeed(qint64 userId, const QByteArray &feedJson) {
  std::lock_guard lock(m_mutex);
  const qint64 id = m_nextFeedId++;
  QFile f(m_dir + "/feeds.jsonl");
  if (f.open(QIODevice::Append)) {
    QJsonObject entry{{"id", id},
                      {"user_id", userId},
                      {"created_at", now()},
                      {"feed", QJsonDocument::fromJson(feedJson).object()}};
    // Compact form keeps an entry on one line, which the line-by-line log depends on. Feed data
    // that is not a JSON object is stored as an empty object.
    f.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + "\n");
  }
  saveState();
  return id;
}

} // namespace standin
