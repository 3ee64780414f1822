#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QLabel;
class QAbstractButton;

namespace recording {

// Files the recorders write: unique names in the private temporary folder,
// created exclusively (mode 0600) before anything is written to them.
namespace RecordingFiles {
// "Korvel<seconds since 2001>XXXXXX<suffix>"; empty when the folder cannot
// be used.
QString newMovie(const QString &suffix = QStringLiteral(".mov"));
QString newStill(); // "KorvelXXXXXX.png"
qint64 secondsSinceReferenceDate();
} // namespace RecordingFiles

// The tooltip of a control that a global hotkey also drives: its name and
// the hotkey the user has now ("Start Recording (Ctrl+Shift+R)"); the
// name alone when hotkeys are off or the key is not set.
// index: 0 start, 1 pause, 2 stop in the recording hotkeys.
QString recordingHotkeyTooltip(const QString &name, int index);

// Both recorders' clock: whole seconds counted by a 1 s timer that does not
// run while paused, shown through the shared time format, with the
// recording mark blinking each tick.
class RecordingClock : public QObject {
  Q_OBJECT
public:
  explicit RecordingClock(QObject *parent = nullptr);
  void start();  // from 0
  void resume(); // the count goes on
  void stop();
  bool isRunning() const { return timer_.isActive(); }
  int seconds() const { return seconds_; }
  QString text() const;
  // "recordingframe1" or "recordingframe2"
  QString markImage() const { return mark_; }
  void tick(); // one second more (the timer's own step)

signals:
  void ticked();

private:
  QTimer timer_;
  int seconds_ = 0;
  QString mark_ = QStringLiteral("recordingframe1");
};

// A message for the user through the recorders' host (the error alert).
void tellUser(const QString &message);

// Both recorders' question before a running recording is thrown away.
// `answered` runs after either answer, then `close` after "Close" only;
// neither runs once context is gone.
void askToCloseRecording(QObject *context, std::function<void()> answered,
                         std::function<void()> close);

// Named images of the recorders (":/images/<name>.svg").
QImage recordingImage(const QString &name, const QSize &size);

} // namespace recording
