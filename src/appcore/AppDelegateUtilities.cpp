// The application object's stateless helpers shared by several subsystems.
#include "appcore/AppDelegate.h"

#include "platform/Folders.h"
#include "platform/media/MediaEngine.h"
#include "ui/VersionText.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

AppDelegate::VideoPreset AppDelegate::videoPresetForSize(qint64 bytes) {
  return platform::media::videoPresetForSize(bytes);
}

// The size on disk (stat); an unreadable file counts as empty.
AppDelegate::VideoPreset AppDelegate::getVideoPreset(const QString &filePath) {
  return platform::media::videoPresetForFile(filePath);
}

// Works on whole seconds; the hour part appears only from 3600 s on. 75.8 gives "01:15", and
// 3725.9 gives h = 1, m = 62 % 60 = 2, c = 5, so "01:02:05".
QString AppDelegate::getTimeFormattedString(double seconds) {
  const qint32 s = qint32(seconds); // truncated toward zero
  const qint32 h = s / 3600, m = (s / 60) % 60, c = s % 60;
  const auto two = [](qint32 v) { return v > 9 ? QString::number(v) : "0" + QString::number(v); };
  // 36000 s is ten hours, the first value whose hour number already has two digits and needs no
  // leading zero.
  const QString hours = s < 36000 ? "0" + QString::number(h) : QString::number(h);
  if (s < 3600)
    return two(m) + ":" + two(c);
  return hours + ":" + two(m) + ":" + two(c);
}

// The available version goes in first, so only a result above 0 answers true; a tie at 0 answers
// false.
bool AppDelegate::compareAppVersion_andAvailableVersion(const QString &current,
                                                        const QString &available) {
  return ui::compareVersionTexts(available, current) > 0;
}

double AppDelegate::getScaleFactor() {
  // Qt answers null when no screen is connected; the scale is then 1.0, so callers can multiply by
  // it unconditionally.
  const QScreen *screen = QGuiApplication::primaryScreen();
  return screen ? screen->devicePixelRatio() : 1.0;
}

bool AppDelegate::isAudioAccess() {
  return platform::CaptureDevices::hasAudioInput();
}

bool AppDelegate::isVideoAccess() {
  return platform::CaptureDevices::hasVideoInput();
}

QString AppDelegate::applicationFilesDirectory() {
  return platform::Folders::applicationSupport();
}

// The same folder as applicationFilesDirectory(), so a file name used through one also collides
// with that name used through the other.
QString AppDelegate::applicationDocumentsDirectory() {
  return platform::Folders::applicationSupport();
}

bool AppDelegate::IsValidEmailIDFormat(const QString &text) {
  // Only the space character counts as padding.
  qsizetype from = 0, to = text.size();
  // The bounds keep from <= to, so a text of nothing but spaces ends as an empty range and not a
  // negative length.
  while (from < to && text.at(from) == ' ')
    ++from;
  while (to > from && text.at(to - 1) == ' ')
    --to;
  const QString t = text.mid(from, to - from);
  static const QString allowed =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLKMNOPQRSTUVWXYZ0123456789@.%+-_";
  // A space left inside the text, or a tab at either end, is not in the allowed set and fails
  // here.
  for (const QChar c : t)
    if (!allowed.contains(c))
      return false;
  if (t.isEmpty())
    return false;
  const qsizetype at = t.indexOf('@');
  // The first and the last '@' must be the same one, which rejects both a missing and a second
  // '@'.
  if (at < 0 || at != t.lastIndexOf('@'))
    return false;
  if (t.contains(".."))
    return false;
  // The last dot must lie beyond the '@' and not directly after it: "a.b@c" and "a@.com" both
  // fail.
  const qsizetype dot = t.lastIndexOf('.');
  if (dot < 0 || dot <= at || dot == at + 1)
    return false;
  return dot <= t.size() - 3;
}

// Picks the side of r with more room, judged against the middle of s, and leaves a gap of 10. With
// s 1920 wide and w 300 wide, r at x = 1000 lies wholly right of 960, so w goes left to 1000 - 300
// - 10 = 690. With r at x = 100 and 400 wide, w goes right to 510.
int AppDelegate::xBesideReference(const QRect &w, const QRect &r, const QRect &s) {
  const double mid = s.width() / 2.0;
  bool left;
  if (r.x() > mid)
    left = true;
  else if (r.x() + r.width() < mid)
    left = false;
  else
    left = !(r.x() + r.width() / 2.0 < mid);
  // Where the chosen side is too narrow, w is held 10 from that screen edge and may overlap r.
  if (left)
    return r.x() - w.width() > 10 ? r.x() - w.width() - 10 : 10;
  return s.width() > r.x() + r.width() + w.width() + 10 ? r.x() + r.width() + 10
                                                        : s.width() - w.width() - 10;
}

void AppDelegate::SetWindowFrame_AccordingTo(QWidget *window, QWidget *reference) {
  // Without a window to stand beside there is no side to choose: the window
  // keeps the place it opened at (centred on the pointer's screen) instead
  // of going to the screen's left edge.
  if (!window || !reference)
    return;
  const QScreen *screen = QGuiApplication::primaryScreen();
  const QRect s = screen ? screen->geometry() : QRect();
  const QRect r = reference ? reference->frameGeometry() : QRect(0, 0, 0, 0);
  const QRect w = window->frameGeometry();
  // Only x changes; the window keeps its height on the screen. Frame geometry is used for both
  // windows so that title bars and borders count in the gap.
  window->move(xBesideReference(w, r, s), w.y());
}

// Colours the text in two parts, split at the first "Click" (case-sensitive), which itself belongs
// to the second colour. Without that word the whole text takes the first colour.
QString AppDelegate::highlightAppName(const QString &text) {
  const qsizetype click = text.indexOf("Click");
  const auto span = [](const QString &t, const char *colour) {
    // Escaping keeps '<' or '&' in the text from being read as markup. Both arguments go into one
    // arg() call, so a "%1" inside the text is not taken for a placeholder.
    return QString("<span style=\"color:%1\">%2</span>").arg(colour, t.toHtmlEscaped());
  };
  QString body = click < 0 ? span(text, "#808184")
                           : span(text.left(click), "#808184") + span(text.mid(click), "#ec2b5e");
  return QString("<span style=\"font-size:25pt\">%1</span>").arg(body);
}
