/*
 * Splits the work on one part between two threads: the caller collects bytes into blocks and
 * queues them, the worker takes them in order, hashes and writes them. The mutex guards the queue
 * and both flags; the hash belongs to the worker until finish() has joined it. Without a path
 * there is no thread and add() hashes directly.
 */
#include "PartWriter.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace standin {

PartWriter::PartWriter(const QString &path) {
  if (path.isEmpty())
    return;
  fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    failed_ = true;
    return;
  }
  block_.reserve(kBlockSize);
  thread_ = std::thread([this] { run(); });
}

PartWriter::~PartWriter() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
      // Waiting blocks are dropped, so the join lasts no longer than the block in hand.
      queue_.clear();
    }
    changed_.notify_all();
    thread_.join();
  }
  if (fd_ >= 0)
    ::close(fd_);
}

bool PartWriter::ok() const {
  std::lock_guard lock(mutex_);
  return !failed_;
}

bool PartWriter::add(std::string_view data) {
  size_ += qint64(data.size());
  if (fd_ < 0) {
    if (failed_)
      return false;
    sha_.add(data.data(), data.size());
    return true;
  }
  while (!data.empty()) {
    const size_t n = std::min(data.size(), kBlockSize - block_.size());
    block_.append(data.data(), n);
    data.remove_prefix(n);
    if (block_.size() == kBlockSize)
      handOver();
  }
  return ok();
}

void PartWriter::handOver() {
  std::unique_lock lock(mutex_);
  // At most eight blocks of 256 KiB wait, 2 MiB in all. A failed write ends the wait too, and the
  // block is then discarded.
  changed_.wait(lock, [this] { return queue_.size() < kMaxQueued || failed_; });
  if (!failed_)
    queue_.push_back(std::move(block_));
  lock.unlock();
  changed_.notify_all();
  block_ = std::string();
  block_.reserve(kBlockSize);
}

void PartWriter::run() {
  for (;;) {
    std::string block;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !queue_.empty() || done_; });
      // done_ alone does not end the loop: blocks still queued when finish() sets it are processed
      // first.
      if (queue_.empty())
        return; // done and drained
      block = std::move(queue_.front());
      queue_.pop_front();
    }
    changed_.notify_all();
    sha_.add(block.data(), block.size());
    const char *p = block.data();
    size_t left = block.size();
    while (left > 0) {
      const ssize_t n = ::write(fd_, p, left);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0) {
        std::lock_guard lock(mutex_);
        failed_ = true;
        queue_.clear();
        break;
      }
      p += n;
      left -= size_t(n);
    }
    changed_.notify_all();
  }
}

bool PartWriter::finish() {
  if (fd_ >= 0) {
    if (!block_.empty())
      handOver();
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    thread_.join();
    if (::close(fd_) != 0)
      failed_ = true;
    fd_ = -1;
  }
  hex_ = sha_.hex();
  return !failed_;
}

} // namespace standin
