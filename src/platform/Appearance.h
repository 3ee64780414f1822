#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

#include <optional>

class QPalette;

namespace platform {

// Whether the desktop is in a dark or a light appearance.
//
// Qt 6.4 has no colour-scheme API, so the answer comes from, in order:
//  1. an override set by tests (setOverride);
//  2. the freedesktop settings portal's "color-scheme"
//     (org.freedesktop.appearance; 1 dark, 2 light, 0 no preference),
//     asked without waiting once the event loop runs and followed through
//     its SettingChanged signal;
//  3. the application palette: a dark window colour means a dark
//     appearance, followed through QEvent::ApplicationPaletteChange.
//
// The environment variable KORVEL_NO_PORTAL (any value) skips the portal,
// so tests see only the palette and the override.
//
// changed() is emitted once per flip of the effective answer, on the main
// thread, never for a repeated report of the same appearance.
class Appearance : public QObject {
  Q_OBJECT
public:
  // Created on first use; needs a QGuiApplication. Main thread only.
  static Appearance &instance();

  bool isDark() const;

  // Forces dark (true) or light (false); nullopt returns to the desktop's
  // answer. Emits changed() when the effective appearance flips.
  void setOverride(std::optional<bool> dark);

  // A palette is dark when its window colour is closer to black than white.
  static bool paletteIsDark(const QPalette &palette);

  // What the portal answered: nullopt when there is no portal, or it has no
  // preference.
  std::optional<bool> portalAnswer() const { return portal_; }

signals:
  void changed(bool dark);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
  void onPortalSettingChanged(const QString &nameSpace, const QString &key,
                              const QDBusVariant &value);

private:
  Appearance();
  void readPortal();
  void askPortal(QDBusConnection bus, bool readOne);
  void reevaluate();

  std::optional<bool> override_;
  std::optional<bool> portal_;
  bool portalChangeHeard_ = false;
  bool paletteDark_ = false;
  bool effective_ = false;
};

} // namespace platform
