/*
 * Keeps a list of indexes sorted, distinct and free of negatives, and signals a change only when
 * the normalized list differs from the one held, with both lists.
 */
#include "drawing/canvas/GraphicsSelection.h"

#include <algorithm>

QList<int> GraphicsSelection::normalized(QList<int> indexes) {
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  indexes.removeIf([](int i) { return i < 0; });
  return indexes;
}

void GraphicsSelection::setSelectionIndexes(QList<int> indexes) {
  indexes = normalized(std::move(indexes));
  if (indexes == indexes_)
    return;
  const QList<int> old = indexes_;
  indexes_ = indexes;
  Q_EMIT selectionIndexesChanged(old, indexes_);
}
