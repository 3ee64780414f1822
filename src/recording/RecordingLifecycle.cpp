/*
 * Drives one recorder window through a recording: start opens the movie and the clock, pause
 * toggles, stop asks the engine to finish, and onFinished hands the movie to the host or reports
 * the failure. The window's own behaviour comes in through parts_, its widgets through controls_,
 * which must be set before a recording starts. Endings go through dismiss, which leaves the work
 * to the application object if that holds the recorder and otherwise runs teardown here. closed_
 * blocks new starts and decides what happens to a late finish.
 */
#include "recording/RecordingLifecycle.h"

#include "appcore/AppDelegate.h"
#include "recording/LiveSession.h"
#include "recording/RecorderHost.h"
#include "recording/RecordingGeometry.h"
#include "recording/RecordingSupport.h"
#include "recording/RecordingWidgets.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QUrl>

namespace recording {

namespace {

const QSize kMarkSize(20, 20), kButtonImageSize(15, 15);

QIcon iconOf(const QImage &image) {
  return QIcon(QPixmap::fromImage(image));
}

} // namespace

RecordingLifecycle::RecordingLifecycle(std::unique_ptr<LiveSession> session,
                                       RecordingWindowParts *parts, AfterFailure afterFailure,
                                       QObject *parent)
    : QObject(parent), session_(std::move(session)), parts_(parts), afterFailure_(afterFailure),
      clock_(new RecordingClock(this)) {
  connect(clock_, &RecordingClock::ticked, this, &RecordingLifecycle::showClock);
  connect(session_.get(), &LiveSession::finished, this, &RecordingLifecycle::onFinished);
  connect(session_.get(), &LiveSession::runtimeError, this, [](const QString &error) {
    tellUser(error); // the recording state does not change
  });
  // Ten readings a second, once startLevelMeter has started the timer.
  levelTimer_.setInterval(100);
  connect(&levelTimer_, &QTimer::timeout, this, &RecordingLifecycle::updateAudioLevels);
}

RecordingLifecycle::~RecordingLifecycle() {
  // The window has torn down already; only what is ours is let go here.
  clock_->stop();
  levelTimer_.stop();
  session_.reset();
}

void RecordingLifecycle::setControls(const RecordingControls &controls) {
  controls_ = controls;
}

// Needs a session; the two state queries below test session_ before they call this.
CaptureSession &RecordingLifecycle::capture() const {
  return session_->session();
}

bool RecordingLifecycle::isRecording() const {
  return session_ && capture().isRecording();
}

bool RecordingLifecycle::isPaused() const {
  return session_ && capture().isPaused();
}

int RecordingLifecycle::seconds() const {
  return clock_->seconds();
}

void RecordingLifecycle::start() {
  if (closed_ || isRecording())
    return;
  parts_->showRecordingControls(true);
  QString error;
  RecordingOptions options;
  outputPath_ = RecordingFiles::newMovie();
  if (outputPath_.isEmpty()) {
    // prepareRecording comes first because it fills in the options that startRecording takes; if
    // it fails, startRecording is not called.
    error = tr("Korvel could not create a file for the recording in its temporary folder.");
  } else if (!parts_->prepareRecording(&options, &error) ||
             !capture().startRecording(outputPath_, options, &error)) {
    QFile::remove(outputPath_);
    // Failure is told below by a non-empty error, so a refusal without a reason needs a text here
    // or it would pass for a start.
    if (error.isEmpty())
      error = tr("the recorder gave no reason.");
  }
  if (!error.isEmpty()) {
    outputPath_.clear();
    showIdle();
    tellUser(tr("The recording could not start: %1").arg(error));
    return;
  }
  controls_.pauseButton->setEnabled(true);
  controls_.pauseButton->setText(tr("Pause"));
  controls_.pauseButton->setIcon(iconOf(controls_.pauseIcon));
  controls_.stopButton->setEnabled(false); // a recording can be stopped after its first second
  // Emits a tick at once, so the label and mark are drawn for second 0 without waiting.
  clock_->start();
}

// Also resets the pause button, which would otherwise still read "Record" after a recording that
// ended while paused.
void RecordingLifecycle::showIdle() {
  clock_->stop();
  parts_->showRecordingControls(false);
  controls_.pauseButton->setEnabled(true);
  controls_.pauseButton->setText(tr("Pause"));
  controls_.pauseButton->setIcon(iconOf(controls_.pauseIcon));
}

void RecordingLifecycle::showClock() {
  controls_.timeLabel->setText(clock_->text());
  controls_.mark->setPixmap(QPixmap::fromImage(recordingImage(clock_->markImage(), kMarkSize)));
  // The tick from start() carries 0 and leaves the stop button off; the next one, a second later,
  // carries 1 and turns it on.
  if (clock_->seconds() >= 1)
    controls_.stopButton->setEnabled(true);
}

void RecordingLifecycle::pause() {
  if (!session_)
    return;
  CaptureSession &s = capture();
  if (s.isPaused()) { // resume; the controls change first, so the movie goes on at once
    controls_.pauseButton->setIcon(iconOf(controls_.pauseIcon));
    controls_.pauseButton->setText(tr("Pause"));
    s.resumeRecording();
    clock_->resume();
    return;
  }
  clock_->stop();
  controls_.pauseButton->setIcon(
      iconOf(recordingImage(QStringLiteral("record"), kButtonImageSize)));
  controls_.mark->setPixmap(QPixmap::fromImage(controls_.pausedMark));
  controls_.pauseButton->setText(tr("Record"));
  s.pauseRecording(); // nothing while no recording runs
}

void RecordingLifecycle::stop() {
  if (!isRecording())
    return;
  clock_->stop();
  controls_.pauseButton->setEnabled(false);
  controls_.stopButton->setEnabled(false);
  capture().stopRecording(); // the movie follows through onFinished
}

void RecordingLifecycle::onFinished(const QString &path, const QString &error) {
  // closed_ is set by a confirmed close and by teardown, so a finish that was still queued at that
  // point ends here and opens no editor.
  if (closed_) { // discarded, as the close question said
    QFile::remove(path);
    return;
  }
  outputPath_.clear();
  if (!error.isEmpty()) {
    QFile::remove(path); // a broken movie is not handed on
    tellUser(tr("The recording could not be completed: %1").arg(error));
    emit recordingFinished(path, error);
    // Dismiss takes the whole recorder away; StayOpen returns to the start button, and a new
    // recording can begin with the same session.
    if (afterFailure_ == AfterFailure::Dismiss) {
      parts_->clearWindowExtras();
      dismiss();
    } else {
      showIdle();
    }
    return;
  }
  parts_->clearWindowExtras(); // nothing of the recorder covers the editor
  if (RecorderHost *host = RecorderHost::current())
    host->openRecordingCanvasWithVideoUrl(QUrl::fromLocalFile(path));
  else
    qWarning().noquote() << "The recording is kept at" << path;
  // Sent before dismiss(), which begins to take the recorder down.
  emit recordingFinished(path, QString());
  dismiss();
}

void RecordingLifecycle::discard() {
  // The engine lets go of the movie first; no finished signal follows a discard, so the path is
  // cleared here.
  capture().discardRecording();
  QFile::remove(outputPath_);
  outputPath_.clear();
}

void RecordingLifecycle::requestClose() {
  // A second click on the close button must not open a second question.
  if (asking_)
    return;
  if (!isRecording()) {
    parts_->clearWindowExtras();
    dismiss();
    return;
  }
  asking_ = true;
  // pause() is a toggle: called on a paused recording it would resume it behind the question.
  // After Cancel the recording stays paused until the user resumes it.
  if (!isPaused())
    pause();
  askToCloseRecording(
      this, [this] { asking_ = false; },
      [this] {
        // Set before the discard, so that a finish already on its way is not handed to the editor.
        closed_ = true;
        discard();
        parts_->clearWindowExtras();
        dismiss();
      });
}

void RecordingLifecycle::dismiss() {
  if (parts_->heldByApplication()) {
    parts_->dismissThroughApplication(); // frees the recorder later
    return;
  }
  teardown();
  if (QWidget *window = parts_->recorderWindow()) {
    window->hide();
    window->deleteLater();
  }
}

void RecordingLifecycle::teardown() {
  if (tornDown_)
    return;
  // Set before the work, so a call that comes back here during it returns at once.
  tornDown_ = true;
  closed_ = true;
  if (session_) {
    // A recording still running at this point is thrown away, not finished.
    if (capture().isRecording())
      discard();
    capture().stopRunning();
  }
  clock_->stop();
  levelTimer_.stop();
  parts_->clearWindowExtras();
  AppDelegate::getAppDelegate()->enableMenuItems(true);
}

void RecordingLifecycle::startLevelMeter() {
  levelTimer_.start();
}

void RecordingLifecycle::updateAudioLevels() {
  // The meter is null until setControls supplies one, so earlier ticks do nothing.
  if (!session_ || !controls_.meter)
    return;
  const AudioLevel level = capture().audioLevel();
  controls_.meter->setValue(geometry::meterValue(level.channels, level.averagePowerDb));
}

} // namespace recording
