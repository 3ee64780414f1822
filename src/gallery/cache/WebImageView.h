#pragma once

#include <QString>
#include <QUrl>

class QLabel;

// Loads a label's picture from a web address through the image cache: a
// later load of the same key is answered from the disk without a request.
// A new load on a label cancels the one it was running; a failed load
// leaves the picture it had. Main thread.
namespace WebImageView {

// The address's text is the key.
void setImageURL(QLabel *view, const QUrl &url);
void setImageURL_andFileNameName(QLabel *view, const QUrl &url, const QString &key);
void cancelWebImageLoad(QLabel *view);
// The address of the running load; empty when none runs.
QUrl imageURL(const QLabel *view);

} // namespace WebImageView
