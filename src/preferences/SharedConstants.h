#pragma once

#include <QColor>
#include <QPoint>
#include <QString>

namespace platform {
class WindowList;
}

// Texts, the theme orange and one setting that the newer windows share.
class SW_CONSTANTS {
public:
  static QString startCapture();                            // "Start_Capturing"
  static QString whatsNewtext();                            // "whats_new_text"
  static QString versionNumberText(const QString &version); // "Version_No_%@"
  static QColor orangeColor();                              // RGB 232, 78, 19

  // The application name of the window under the mouse pointer: first a
  // normal window of the active application there, else any normal window
  // there; empty over the desktop or without a window list.
  static QString appFront();
  static QString appFront(platform::WindowList &windows, const QPoint &pointer);
};

class SW_PREFERENCES {
public:
  // Whether captures get the image-info strip: "IncludeInfoKey" of the
  // settings dictionary is a non-zero integer.
  static bool getImageInfoEnabled();
};
