/*
 * Sets a button's title, font and whole style sheet in one pass, replacing what was there.
 */
#include "service/windows/LinkStyle.h"

#include "service/windows/AccountStrings.h"

#include <QPushButton>

namespace LinkStyle {

void apply(QPushButton *button, const QString &title, int pointSize, bool centred) {
  button->setText(title);
  button->setFlat(true);
  // Keeps Return from triggering a link. A caller that wants a default button must set both again
  // afterwards.
  button->setAutoDefault(false);
  button->setDefault(false);
  button->setCursor(Qt::PointingHandCursor);
  QFont font(AccountStrings::linkFontFamily());
  font.setPointSize(pointSize);
  font.setUnderline(true);
  button->setFont(font);
  button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; text-align: %2; "
                                       "padding: 0px; }")
                            .arg(linkColor().name(), centred ? "center" : "left"));
}

} // namespace LinkStyle
