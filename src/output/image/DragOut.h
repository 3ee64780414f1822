#pragma once

#include "output/OutputContext.h"
#include "output/image/ImageFiles.h"

#include <QMimeData>
#include <QObject>

#include <functional>
#include <memory>

// The drag-out of the flattened capture as a PNG file. The canvas is
// flattened on the main thread and the drag starts at once; the PNG is
// encoded and written into the private temporary folder (0600) on a
// worker meanwhile. The drag carries the file's URL, but a drop target
// that asks for it waits until the file is complete: it is never handed a
// name before the whole file sits under it (the file is written under a
// temporary name and moved into place). A file that cannot be written is
// an error the user sees, and the drop then gets no URL.
namespace DragOut {

// The drag's data for a file already written: its URL (a drop target
// copies the file).
QMimeData *mimeDataFor(const QString &path);

// Starts the drag from source with the data of the file being written.
// `startDrag` runs on the main thread right after the flatten and owns the
// data (tests replace the real drag); by default a QDrag with the data and
// a small picture, started only while the left button is still down.
using StartDrag =
    std::function<void(QWidget *source, std::unique_ptr<QMimeData> data, const QImage &picture)>;
void start(const OutputContext &context, QWidget *source, StartDrag startDrag = {});

} // namespace DragOut
