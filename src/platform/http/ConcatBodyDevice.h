#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>

namespace platform::http {

// A request body made of a head, the bytes of a file and a tail, read in
// place: the file is never loaded whole, so memory stays flat for any size.
// Random access, so the network layer can rewind it when it resends.
class ConcatBodyDevice : public QIODevice {
  Q_OBJECT
public:
  // filePath empty (or unreadable): the body is head + tail.
  ConcatBodyDevice(QByteArray head, const QString &filePath, QByteArray tail,
                   QObject *parent = nullptr);

  bool open(OpenMode mode) override;
  void close() override;
  bool isSequential() const override { return false; }
  qint64 size() const override;
  bool seek(qint64 pos) override;
  bool atEnd() const override;
  bool fileReadable() const { return fileOk_; }

protected:
  qint64 readData(char *data, qint64 maxSize) override;
  qint64 writeData(const char *, qint64) override { return -1; }

private:
  QByteArray head_;
  QFile file_;
  QByteArray tail_;
  qint64 fileSize_ = 0;
  bool fileOk_ = false;
};

} // namespace platform::http
