#pragma once

// Hashes one multipart part as it is parsed and, for the file part, writes it
// to disk, on a thread of its own: the connection's thread then only
// decrypts and parses, so an upload costs it little more than TLS.

#include "Crypto.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace standin {

class PartWriter {
public:
  // path empty: hash only, on the calling thread (small parts).
  explicit PartWriter(const QString &path = {});
  ~PartWriter(); // stops the thread; an unfinished file is left for the caller
  PartWriter(const PartWriter &) = delete;
  PartWriter &operator=(const PartWriter &) = delete;

  // The file could be opened and no write has failed so far.
  bool ok() const;
  // Copies the bytes; waits while the writer is a few blocks behind.
  bool add(std::string_view data);
  // Waits until every byte is hashed and written; false when a write failed.
  bool finish();

  qint64 size() const { return size_; }
  QByteArray sha256Hex() const { return hex_; } // after finish()

  static constexpr size_t kBlockSize = 256 << 10;
  static constexpr size_t kMaxQueued = 8;

private:
  void run();
  void handOver();

  Sha256 sha_;
  int fd_ = -1;
  qint64 size_ = 0;
  QByteArray hex_;
  std::string block_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  bool done_ = false;
  bool failed_ = false;
  std::thread thread_;
};

} // namespace standin
