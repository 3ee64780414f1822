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
  // Set: a read fails (and forbiddenSeen() answers true) instead of handing
  // out file bytes that complete this sequence, counting the bytes just
  // before them (the head's end too). So a transfer stops before the
  // sequence reaches the wire.
  void setForbiddenInFile(const QByteArray &sequence) { forbidden_ = sequence; }
  bool forbiddenSeen() const { return forbiddenSeen_; }

  qint64 size() const override;
  bool seek(qint64 pos) override;
  bool atEnd() const override;
  bool fileReadable() const { return fileOk_; }

protected:
  qint64 readData(char *data, qint64 maxSize) override;
  qint64 writeData(const char *, qint64) override { return -1; }

private:
  QByteArray contextBefore(qint64 pos);
  bool holdsForbidden(qint64 pos, const char *data, qint64 size);

  QByteArray head_;
  QFile file_;
  QByteArray tail_;
  qint64 fileSize_ = 0;
  bool fileOk_ = false;
  QByteArray forbidden_;
  bool forbiddenSeen_ = false;
  QByteArray carry_; // the bytes of the stream just before carryEnd_
  qint64 carryEnd_ = -1;
};

} // namespace platform::http
