#pragma once

#include <QObject>

#include <functional>
#include <vector>

// Holds launch work that the tray icon must not wait for (icon engines,
// network backends, windows) until the icon has been painted once: the
// icon's first paint waits for the event loop, and work queued for the
// loop's first turn runs before it. Runs the work at the latest after
// `boundMs`, so a desktop without a tray (or a toolkit that paints the icon
// elsewhere) holds nothing back for long.
class AfterTrayIconPaint : public QObject {
  Q_OBJECT
public:
  explicit AfterTrayIconPaint(int boundMs, QObject *parent = nullptr);

  // Whether a shown tray icon is painted by this process (an XEmbed tray
  // icon); a status-notifier icon over D-Bus is drawn by the desktop's
  // panel, and no paint of ours comes to wait for.
  static bool iconPaintsHere();
  ~AfterTrayIconPaint() override;

  // Runs `fn` on the main thread once the icon has been painted (in the
  // order added); at once, on the next turn, when that has happened.
  void then(std::function<void()> fn);
  // Runs `fn` just before the icon's first paint, so that what it sends the
  // display server is there before the icon's pixels are (the work of
  // then() comes after the pixels). Without a paint, at the bound, before
  // the work of then(). At once when that moment has passed.
  void beforePaint(std::function<void()> fn);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void release();

  void runBeforePaint();

  std::vector<std::function<void()>> beforePaint_;
  std::vector<std::function<void()>> waiting_;
  bool painting_ = false; // the first paint has begun (or will never come)
  bool released_ = false;
};
