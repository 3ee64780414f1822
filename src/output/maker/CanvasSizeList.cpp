/*
 * Loads, edits and saves the list of output sizes. load() filters the stored entries, falls back
 * to defaults, sorts and selects the first; add() sorts and saves after appending. Choosing a size
 * is not written to the settings, so each load starts at the narrowest one.
 */
#include "output/maker/CanvasSizeList.h"

#include "platform/Settings.h"

#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

namespace {

bool withinLimits(QSize s) {
  return s.width() >= 1 && s.height() >= 1 && s.width() <= CanvasSizeList::kMaxWidth &&
         s.height() <= CanvasSizeList::kMaxHeight;
}

// Empty text, fractions such as "12.5" and values beyond int give nullopt. Negative numbers pass,
// so callers must check the range.
std::optional<int> wholeNumber(const QString &text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

CanvasSizeList CanvasSizeList::load() {
  CanvasSizeList list;
  for (const QVariant &entry : settings::canvasSizes.get()) {
    const QVariantMap map = entry.toMap();
    const auto w = wholeNumber(map.value(QStringLiteral("width")).toString());
    const auto h = wholeNumber(map.value(QStringLiteral("height")).toString());
    // The order matters: w and h may be dereferenced only once both are known to hold a value.
    if (w && h && withinLimits(QSize(*w, *h)) && !list.sizes_.contains(QSize(*w, *h)))
      list.sizes_.append(QSize(*w, *h));
  }
  // Also reached when every stored entry was dropped; the defaults then replace those entries in
  // the settings.
  if (list.sizes_.isEmpty()) {
    list.sizes_ = {QSize(1024, 768), QSize(1280, 1024), QSize(1680, 1050), QSize(1920, 1080)};
    list.sort();
    list.save();
  } else {
    list.sort();
  }
  // first() needs a non-empty list, which the defaults above guarantee.
  list.selected_ = list.sizes_.first();
  return list;
}

void CanvasSizeList::save() const {
  QVariantList entries;
  for (const QSize &s : sizes_)
    entries.append(QVariantMap{{QStringLiteral("width"), QString::number(s.width())},
                               {QStringLiteral("height"), QString::number(s.height())}});
  settings::canvasSizes.set(entries);
}

// Gives -1 while the selected size is not in the list, as in a default-constructed object.
int CanvasSizeList::selectedIndex() const {
  return int(sizes_.indexOf(selected_));
}

void CanvasSizeList::select(int index) {
  if (index >= 0 && index < sizes_.size())
    selected_ = sizes_.at(index);
}

void CanvasSizeList::selectSize(QSize size) {
  if (sizes_.contains(size))
    selected_ = size;
}

// Too large a value is reported before a missing one: "8000" with an empty height gives the width
// message. *size is written only on success.
std::optional<QString> CanvasSizeList::validate(const QString &widthText, const QString &heightText,
                                                QSize *size) {
  const auto w = wholeNumber(widthText);
  const auto h = wholeNumber(heightText);
  if (w && *w > kMaxWidth)
    return QStringLiteral("Maximum allowed width is 7680");
  if (h && *h > kMaxHeight)
    return QStringLiteral("Maximum allowed hieght is 4320");
  if (!w || !h || *w < 1 || *h < 1)
    return QStringLiteral("Please enter a width and a height of at least 1");
  if (size)
    *size = QSize(*w, *h);
  return std::nullopt;
}

void CanvasSizeList::add(QSize size) {
  if (!withinLimits(size) || sizes_.contains(size))
    return;
  sizes_.append(size);
  sort();
  save();
}

QString CanvasSizeList::title(QSize size) {
  return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

// Clearing the lowest bit rounds down: 1681 becomes 1680, and 1 becomes 0, which max() lifts to 2.
QSize CanvasSizeList::evenForMovie(QSize size) {
  return QSize(std::max(2, size.width() & ~1), std::max(2, size.height() & ~1));
}

void CanvasSizeList::sort() {
  std::sort(sizes_.begin(), sizes_.end(), [](QSize a, QSize b) {
    return a.width() != b.width() ? a.width() < b.width() : a.height() < b.height();
  });
}
