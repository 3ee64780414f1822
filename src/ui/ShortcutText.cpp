#include "ui/ShortcutText.h"

#include <QStringList>

namespace ShortcutText {

QString text(Qt::KeyboardModifiers modifiers, const QString &keyName) {
  QStringList parts;
  if (modifiers & Qt::MetaModifier)
    parts << QStringLiteral("Super");
  if (modifiers & Qt::ControlModifier)
    parts << QStringLiteral("Ctrl");
  if (modifiers & Qt::AltModifier)
    parts << QStringLiteral("Alt");
  if (modifiers & Qt::ShiftModifier)
    parts << QStringLiteral("Shift");
  parts << keyName;
  return parts.join(QLatin1Char('+'));
}

QString text(const QKeySequence &sequence) {
  if (sequence.isEmpty())
    return {};
  const QKeyCombination first = sequence[0];
  return text(first.keyboardModifiers(), keyName(first.key()));
}

QString keyName(Qt::Key key) {
  // Qt's portable names are the ones this desktop uses ("PgUp", "Esc");
  // letters come upper case.
  return QKeySequence(key).toString(QKeySequence::PortableText);
}

} // namespace ShortcutText
