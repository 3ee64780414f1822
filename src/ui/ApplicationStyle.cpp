#include "ui/ApplicationStyle.h"

#include "platform/NamedImages.h"

#include <QApplication>
#include <QDir>
#include <QStyleFactory>
#include <QStyleOption>

namespace ui {

namespace {

const char *const kPictures = ":/qt-project.org/styles/commonstyle/images";

// The pictures named `prefix` followed by a size ("toolbar-ext-h-16.png"),
// each read as PNG without asking the image-format plugins.
QIcon pngIcon(const QString &prefix) {
  const QDir dir(QString::fromLatin1(kPictures));
  QStringList paths;
  for (const QString &name : dir.entryList({prefix + QStringLiteral("*.png")}, QDir::Files)) {
    bool isSize = false;
    name.mid(prefix.size()).chopped(4).toInt(&isSize);
    if (isSize) // "toolbar-ext-h-rtl-8.png" is not one of "toolbar-ext-h-"
      paths << dir.filePath(name);
  }
  return platform::pngIcon(paths);
}

} // namespace

ApplicationStyle::ApplicationStyle(QStyle *base) : QProxyStyle(base) {}

QIcon ApplicationStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                                     const QWidget *widget) const {
  QIcon *kept = nullptr;
  QString prefix;
  if (standardIcon == SP_ToolBarHorizontalExtensionButton) {
    const bool rtl =
        (option ? option->direction : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
    kept = rtl ? &horizontalRtl_ : &horizontal_;
    prefix = rtl ? QStringLiteral("toolbar-ext-h-rtl-") : QStringLiteral("toolbar-ext-h-");
  } else if (standardIcon == SP_ToolBarVerticalExtensionButton) {
    kept = &vertical_;
    prefix = QStringLiteral("toolbar-ext-v-");
  }
  if (!kept)
    return QProxyStyle::standardIcon(standardIcon, option, widget);
  if (kept->isNull())
    *kept = pngIcon(prefix);
  // A Qt without those pictures: whatever the base style gives.
  return kept->isNull() ? QProxyStyle::standardIcon(standardIcon, option, widget) : *kept;
}

void ApplicationStyle::install() {
  auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
  if (!app || qobject_cast<ApplicationStyle *>(QApplication::style()))
    return;
  // Over the style the application would use (a -style argument included).
  QApplication::setStyle(
      new ApplicationStyle(QStyleFactory::create(QApplication::style()->name())));
}

} // namespace ui
