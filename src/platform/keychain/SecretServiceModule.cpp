// The keychain module: the desktop keyring through qtkeychain, the only
// part of the program that links it.
#include "platform/Keychain.h"
#include "platform/keychain/KeychainModule.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace platform {

// The keyring through qtkeychain's jobs.
class QtKeychain : public Keychain {
public:
  std::optional<QString> read(const QString &service, const QString &key) override;
  bool write(const QString &service, const QString &key, const QString &secret) override;
  bool remove(const QString &service, const QString &key) override;
};

namespace {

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

std::optional<QString> QtKeychain::read(const QString &service, const QString &key) {
  QKeychain::ReadPasswordJob job(service);
  job.setKey(entryName(key));
  if (runJob(job, lastError_))
    return job.textData();
  if (job.error() == QKeychain::EntryNotFound)
    lastError_.clear();
  return std::nullopt;
}

bool QtKeychain::write(const QString &service, const QString &key, const QString &secret) {
  QKeychain::WritePasswordJob job(service);
  job.setKey(entryName(key));
  job.setTextData(secret);
  return runJob(job, lastError_);
}

bool QtKeychain::remove(const QString &service, const QString &key) {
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

namespace {

class SecretServiceModule : public QObject, public platform::KeychainFactory {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID KorvelKeychainFactory_iid)
  Q_INTERFACES(platform::KeychainFactory)
public:
  std::unique_ptr<platform::Keychain> createKeychain() override {
    return std::make_unique<platform::QtKeychain>();
  }
};

} // namespace

#include "SecretServiceModule.moc"
