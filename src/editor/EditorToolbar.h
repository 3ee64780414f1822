#pragma once

#include "editor/EditorViews.h"
#include "editor/hooks/EditorDocumentAccess.h"

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QSet>

#include <optional>

class QAbstractButton;

// The toolbar's looks: the icons and tooltips the window set-up gives the
// buttons, the selected and plain looks of the tool buttons, and the hover
// looks (a background and border on tool and settings buttons, green label
// and icon on the output controls). Icons are drawn from the icon font in
// the theme's colours, anew at each call, so they follow the appearance.
class EditorToolbar : public QObject {
  Q_OBJECT
public:
  explicit EditorToolbar(EditorViews &views, QObject *parent = nullptr);

  // Icons and tooltips of every toolbar control.
  void applyIcons(EditorMode mode);

  // The plain icon of a tool or settings button (its look when the pointer
  // leaves it), or a null icon for a button the table does not list.
  QIcon plainIcon(QAbstractButton *button) const;
  static QIcon glyph(const QString &name, const QColor &color, double turn = 0);

  // The four looks.
  void selectButton(QAbstractButton *button);
  void deselectButton(QAbstractButton *button);
  void selectButtonHover(QAbstractButton *button);
  void deselectButtonHover(QAbstractButton *button);
  // The look a button shows now: "selected", "hover" or "plain".
  static QString lookOf(const QAbstractButton *button);

  // Pointer entry and exit reports for the button (one registration per
  // button; a second one changes nothing).
  void addTrackingAreaToButton(QAbstractButton *button);
  void mouseEntered(QAbstractButton *button);
  void mouseExited(QAbstractButton *button);

  // The output control whose button this is, or nullptr.
  const OutputControl *outputControlFor(const QAbstractButton *button) const;

  static const QColor kOutputHoverText; // (19, 144, 15)
  static const QColor kOutputText;      // (39, 39, 39)
  // The words on the toolbar and footer (output and colour captions, the
  // zoom), plain and hovered: the constants above in the light appearance,
  // the theme's toolbar text and green in the dark one.
  static QColor outputText();
  static QColor outputHoverText();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // The tool whose own button this is, or nothing.
  std::optional<SKTToolRow> ownToolOf(const QAbstractButton *button) const;
  bool isSelected(const QAbstractButton *button) const;
  bool isToolOrSetting(const QAbstractButton *button) const;
  bool hoverLooksEnabled() const;
  void setLook(QAbstractButton *button, const char *look, const QColor &background, int borderWidth,
               const QColor &border);
  QString outputIconName(const OutputControl &c) const;

  EditorViews &v_;
  QSet<QAbstractButton *> tracked_;
};
