/*
 * Holds what both recorders share: the installed host, names for new files, the hotkey tooltip,
 * the recording clock, and the messages and questions for the user. The clock counts seconds and
 * flips the mark's image, and its ticked signal tells the window to redraw both. Messages go to
 * the host, or to the log when none is installed. The close question returns at once and answers
 * later through its two callbacks.
 */
#include "recording/RecordingSupport.h"

#include "appcore/AppDelegate.h"
#include "appcore/hotkeys/HotKeyObject.h"
#include "appcore/menu/MenuRenderer.h"
#include "platform/Folders.h"
#include "platform/Presenters.h"
#include "recording/RecorderHost.h"
#include "ui/ShortcutText.h"
#include "ui/SvgImage.h"

#include <QDateTime>
#include <QIcon>
#include <QPointer>
#include <QTimeZone>

namespace recording {

namespace {
RecorderHost *installedHost = nullptr;
} // namespace

RecorderHost *RecorderHost::current() {
  return installedHost;
}
void RecorderHost::install(RecorderHost *host) {
  installedHost = host;
}

namespace RecordingFiles {

qint64 secondsSinceReferenceDate() {
  static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
  // Rounded to the nearest second: 86,400,400 ms after the reference gives 86400.
  return qRound64(reference.msecsTo(QDateTime::currentDateTimeUtc()) / 1000.0);
}

QString newMovie(const QString &suffix) {
  return platform::Folders::makeUniqueTempFile(
      QStringLiteral("Korvel%1").arg(secondsSinceReferenceDate()), suffix);
}

QString newStill() {
  return platform::Folders::makeUniqueTempFile(QStringLiteral("Korvel"), QStringLiteral(".png"));
}

} // namespace RecordingFiles

// Falls back to the plain name whenever no shortcut can be shown: hotkeys disabled, index out of
// range, no key assigned, or a key that gives no sequence.
QString recordingHotkeyTooltip(const QString &name, int index) {
  if (HotKeyStore::disabled())
    return name;
  const QList<HotKeyObject> keys = HotKeyStore::hasStored()
                                       ? HotKeyStore::readStored().videoCaptureKeys
                                       : HotKeyDictionary::factoryDefaults().videoCaptureKeys;
  if (index < 0 || index >= keys.size() || keys[index].shortcutKey.isEmpty())
    return name;
  // A throwaway menu item, so that the tooltip gets its key sequence from the same conversion as
  // the menus.
  MenuItem item;
  item.keyEquivalent = keys[index].shortcutKey;
  item.keyModifierMask = keys[index].shortcutModifier;
  const QKeySequence seq = MenuRenderer::shortcutFor(item);
  if (seq.isEmpty())
    return name;
  return QStringLiteral("%1 (%2)").arg(name, ShortcutText::text(seq));
}

RecordingClock::RecordingClock(QObject *parent) : QObject(parent) {
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &RecordingClock::tick);
}

void RecordingClock::start() {
  seconds_ = 0;
  mark_ = QStringLiteral("recordingframe1");
  timer_.start();
  emit ticked();
}

// Unlike start(), keeps seconds_. The timer's interval begins anew, so the part of a second that
// ran before the pause is not counted.
void RecordingClock::resume() {
  mark_ = QStringLiteral("recordingframe1");
  timer_.start();
  emit ticked();
}

void RecordingClock::stop() {
  timer_.stop();
}

// The mark alternates: recordingframe1 at second 0, recordingframe2 at 1, recordingframe1 again at
// 2. Both fields change before the signal, as its receivers read them.
void RecordingClock::tick() {
  mark_ = mark_ == QLatin1String("recordingframe1") ? QStringLiteral("recordingframe2")
                                                    : QStringLiteral("recordingframe1");
  ++seconds_;
  emit ticked();
}

QString RecordingClock::text() const {
  return AppDelegate::getTimeFormattedString(seconds_);
}

void tellUser(const QString &message) {
  if (RecorderHost *host = RecorderHost::current())
    host->showError(message);
  else
    qWarning().noquote() << message;
}

void askToCloseRecording(QObject *context, std::function<void()> answered,
                         std::function<void()> close) {
  platform::Presenters::AlertRequest request;
  request.message =
      QStringLiteral("Do you want to close this recording? All the data will be lost.");
  // The order matters: Close is first, and the handler below takes the first button's code as
  // consent.
  request.buttons = {QObject::tr("Close"), QObject::tr("Cancel")};
  request.iconName = QStringLiteral("error_message");
  request.title = QStringLiteral("Korvel");
  platform::Presenters::beginAlert(request,
                                   [guard = QPointer<QObject>(context), answered, close](int code) {
                                     // The context may be destroyed while the alert is open; the
                                     // callbacks refer to it, so neither may run then.
                                     if (!guard)
                                       return;
                                     // Runs for either button and before close, which may take the
                                     // recorder down.
                                     answered();
                                     if (code == platform::Presenters::kFirstButtonReturn)
                                       close();
                                   });
}

QImage recordingImage(const QString &name, const QSize &size) {
  return SvgImage::renderFile(QStringLiteral(":/images/%1.svg").arg(name), size);
}

} // namespace recording
