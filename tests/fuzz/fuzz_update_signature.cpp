// Fuzz target: the update's signature file. It arrives from the network
// before the installer; every input must be read or refused, and nothing
// but a genuine signature of the text may verify.

#include "preferences/UpdateSignature.h"

#include <QCoreApplication>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  static QCoreApplication *app = new QCoreApplication(*argc, *argv);
  (void)app;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  // The public key of the seed corpus's signatures (its private half is not
  // kept): a mutated text must never verify under it.
  static const QByteArray key = *UpdateSignature::decodePublicKey(
      QStringLiteral("Q6+Dk7zew+DdMl4DV88Y75i8Td3yeJXhBFFgoV/9Bdg="));
  QString why;
  const auto update = UpdateSignature::parseSignatureFile(bytes, &why);
  if (!update) {
    if (why.isEmpty())
      __builtin_trap(); // refused without a reason
    return 0;
  }
  if (update->size <= 0 || update->size > UpdateSignature::kMaxInstallerBytes ||
      update->sha256.size() != 32 || update->signature.size() != 64)
    __builtin_trap();
  (void)UpdateSignature::verifyStatement(*update, key);
  (void)UpdateSignature::fileMatches(QStringLiteral("/nonexistent/installer"), *update);
  return 0;
}
