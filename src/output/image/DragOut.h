#pragma once

#include "output/OutputContext.h"
#include "output/image/ImageFiles.h"

#include <QMimeData>
#include <QObject>

#include <functional>

// The drag-out of the flattened capture as a PNG file: the canvas is
// flattened on the main thread, the PNG is encoded and written into the
// private temporary folder (0600) on a worker, and the drag starts once the
// file is complete, so the mouse press never waits for the encoder and a
// drop never finds half a file. A file that cannot be written is an error
// the user sees; no drag starts then.
namespace DragOut {

// The drag's data: the file's URL (a drop target copies the file).
QMimeData *mimeDataFor(const QString &path);

// Starts the drag from source once the file is written. `startDrag` runs
// on the main thread with the written file (tests replace the real drag);
// by default a QDrag with the file's URL and a small picture, started only
// while the left button is still down.
using StartDrag = std::function<void(QWidget *source, const QString &path, const QImage &picture)>;
void start(const OutputContext &context, QWidget *source, StartDrag startDrag = {});

} // namespace DragOut
