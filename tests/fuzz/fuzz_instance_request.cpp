// Fuzz target: what a newer instance sends on the single-instance socket.
// Any bytes are judged without reading past the short request limit, and
// only the exact request is obeyed.

#include "FuzzSupport.h"
#include "platform/SingleInstance.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz_support::startCoreApplication(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  const platform::InstanceRequest judged = platform::judgeInstanceRequest(bytes);
  if (judged == platform::InstanceRequest::Quit && !bytes.startsWith("quit\n"))
    __builtin_trap(); // obeyed something else
  if (judged == platform::InstanceRequest::Incomplete &&
      (bytes.contains('\n') || bytes.size() >= platform::kMaxInstanceRequestBytes))
    __builtin_trap(); // would hold more than one short line
  return 0;
}
