// Fuzz target: the graphics pasteboard decoder. Any program can put data of
// the private type on the clipboard, so every input must either decode to
// graphics or be refused, without crashing or hanging.

#include "drawing/SKTGraphic.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication *app = new QGuiApplication(*argc, *argv);
  (void)app;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  drawing::DrawingError error;
  const auto graphics = SKTGraphic::graphicsWithPasteboardData_error(bytes, &error);
  if (graphics) {
    // What pasted graphics go through next: measuring and encoding again.
    SKTGraphic::drawingBoundsOfGraphics(*graphics);
    const QByteArray again = SKTGraphic::pasteboardDataWithGraphics(*graphics);
    if (!SKTGraphic::graphicsWithPasteboardData_error(again))
      std::abort(); // what we write, we must read
  } else if (error.code != 2) {
    std::abort();
  }
  return 0;
}
