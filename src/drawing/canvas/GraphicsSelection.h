#pragma once

#include <QList>
#include <QObject>

// The selection of a graphics array: sorted, distinct indexes. Stands where
// the editor's array controller keeps its selection indexes; the canvas
// binds to it and changes it only through setSelectionIndexes().
class GraphicsSelection : public QObject {
  Q_OBJECT
  Q_PROPERTY(QList<int> selectionIndexes READ selectionIndexes WRITE setSelectionIndexes NOTIFY
                 selectionIndexesChanged)
public:
  using QObject::QObject;

  QList<int> selectionIndexes() const { return indexes_; }
  void setSelectionIndexes(QList<int> indexes);
  bool contains(int index) const { return indexes_.contains(index); }

  static QList<int> normalized(QList<int> indexes);

Q_SIGNALS:
  void selectionIndexesChanged(const QList<int> &oldIndexes, const QList<int> &newIndexes);

private:
  QList<int> indexes_;
};
