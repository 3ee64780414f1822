#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <optional>

// The maker's output sizes, stored under "k_CANVAS_SIZE_ARRAY" as a list of
// {"width": text, "height": text}. The list is kept sorted by number (width,
// then height) and the chosen size is kept by value, so adding a size never
// changes which size is used. A fresh installation gets 1024 x 768,
// 1280 x 1024, 1680 x 1050 and 1920 x 1080, stored at once.
class CanvasSizeList {
public:
  static constexpr int kMaxWidth = 7680;
  static constexpr int kMaxHeight = 4320;

  // Reads the stored list (entries that are not sizes within the limits are
  // dropped); stores the default list when there is none.
  static CanvasSizeList load();
  void save() const;

  const QList<QSize> &sizes() const { return sizes_; }
  int count() const { return int(sizes_.size()); }

  // The size in use: the first one until another is chosen.
  QSize selected() const { return selected_; }
  int selectedIndex() const;
  void select(int index);
  void selectSize(QSize size);

  // Checks a custom size typed by the user. Empty texts, zero, negative
  // numbers and sizes above 7680 x 4320 are refused with the message to
  // show; the width is checked first.
  static std::optional<QString> validate(const QString &widthText, const QString &heightText,
                                         QSize *size = nullptr);
  // Adds a valid custom size (a size already listed is not listed twice).
  // The size in use does not change.
  void add(QSize size);

  // "1024 x 768"
  static QString title(QSize size);
  // H.264 wants even sides: rounded down to even, at least 2.
  static QSize evenForMovie(QSize size);

private:
  void sort();
  QList<QSize> sizes_;
  QSize selected_;
};
