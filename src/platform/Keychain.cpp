#include "platform/Keychain.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

#include <mutex>

namespace platform {
namespace {

std::mutex sharedMutex;
std::unique_ptr<Keychain> sharedKeychain;

// Runs a keychain job to its end. The job talks D-Bus asynchronously, so a
// local loop waits for its finished signal; only the job's own events matter.
bool runJob(QKeychain::Job &job, QString &error) {
  job.setAutoDelete(false);
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (job.error() == QKeychain::NoError) {
    error.clear();
    return true;
  }
  error = job.errorString();
  return false;
}

QString entryName(const QString &key) {
  return key;
}

} // namespace

Keychain &Keychain::shared() {
  std::lock_guard lock(sharedMutex);
  if (!sharedKeychain)
    sharedKeychain = std::make_unique<SecretServiceKeychain>();
  return *sharedKeychain;
}

void Keychain::setShared(std::unique_ptr<Keychain> keychain) {
  std::lock_guard lock(sharedMutex);
  sharedKeychain = std::move(keychain);
}

std::optional<QString> SecretServiceKeychain::read(const QString &service, const QString &key) {
  QKeychain::ReadPasswordJob job(service);
  job.setKey(entryName(key));
  if (runJob(job, lastError_))
    return job.textData();
  if (job.error() == QKeychain::EntryNotFound)
    lastError_.clear();
  return std::nullopt;
}

bool SecretServiceKeychain::write(const QString &service, const QString &key,
                                  const QString &secret) {
  QKeychain::WritePasswordJob job(service);
  job.setKey(entryName(key));
  job.setTextData(secret);
  return runJob(job, lastError_);
}

bool SecretServiceKeychain::remove(const QString &service, const QString &key) {
  QKeychain::DeletePasswordJob job(service);
  job.setKey(entryName(key));
  if (runJob(job, lastError_))
    return true;
  if (job.error() == QKeychain::EntryNotFound) {
    lastError_.clear();
    return true;
  }
  return false;
}

} // namespace platform
