/*
 * Turns a version check's answer into one of four kinds and keeps the stored update state in line
 * with it. read() classifies without touching settings, and store() writes the outcome. The two
 * static methods later lift a forced update, after a download or at launch.
 */
#include "service/VersionAnswer.h"

#include "platform/Settings.h"
#include "ui/VersionText.h"

#include <QDateTime>

VersionAnswer VersionAnswer::read(const std::optional<QVariantMap> &userInfo,
                                  const QString &ownVersion) {
  VersionAnswer a;
  if (!userInfo)
    return a;
  a.message = userInfo->value(QStringLiteral("message")).toString();
  if (!userInfo->contains(QStringLiteral("app_version"))) {
    a.kind = Kind::NoVersion;
    return a;
  }
  a.version = userInfo->value(QStringLiteral("app_version")).toString();
  const QVariant found = userInfo->value(QStringLiteral("greater_version_found"));
  // Only the text counts; a JSON true is not accepted.
  const bool foundNewer =
      found.typeId() == QMetaType::QString && found.toString() == QLatin1String("true");
  // Both signs must agree: "true" with a version equal to the running one is still UpToDate.
  if (!foundNewer || ui::compareVersionTexts(a.version, ownVersion) <= 0) {
    a.kind = Kind::UpToDate;
    return a;
  }
  a.kind = Kind::Newer;
  a.url = userInfo->value(QStringLiteral("url")).toString();
  a.force = userInfo->value(QStringLiteral("force_update")).toBool();
  return a;
}

void VersionAnswer::store(platform::UserDefaults &defaults) const {
  if (kind != Kind::UpToDate && kind != Kind::Newer)
    return;
  // Milliseconds become seconds with a fraction: 1500 is stored as 1.5.
  settings::lastUpdatedTimestamp.set(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0,
                                     defaults);
  settings::appVersion.set(version, defaults);
  if (kind == Kind::Newer && force) {
    settings::forceUpdate.set(true, defaults);
    settings::updateUrl.set(url, defaults);
    return;
  }
  if (settings::forceUpdate.get(defaults))
    settings::forceUpdate.set(false, defaults);
}

void VersionAnswer::downloadEnded(platform::UserDefaults &defaults) {
  if (settings::forceUpdate.get(defaults))
    settings::forceUpdate.set(false, defaults);
}

void VersionAnswer::settleInstalled(platform::UserDefaults &defaults, const QString &ownVersion) {
  if (!settings::forceUpdate.get(defaults))
    return;
  // This is the version store() saved with the forced update; if it is empty, the update stays
  // pending.
  const QString forced = settings::appVersion.get(defaults);
  if (!forced.isEmpty() && ui::compareVersionTexts(forced, ownVersion) <= 0)
    settings::forceUpdate.set(false, defaults);
}
