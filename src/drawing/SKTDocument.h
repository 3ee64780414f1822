#pragma once

#include "drawing/SKTGraphic.h"

#include <QHash>
#include <QObject>
#include <QSizeF>

#include <memory>

namespace platform {
class UndoManager;
}

// For one undo group: per graphic, the value each changed undoable property
// had before the group's first change of it. Handed to the undo manager as
// the argument of the group's one property-change action.
struct SKTMapTableOwner {
  QList<QPair<SKTGraphicPtr, QVariantMap>> mapTable;
  QVariantMap *find(const SKTGraphic *graphic);
};

// The drawing document behind an editor: the ordered graphics on the canvas
// (index 0 is the front-most, drawn last) and the undo manager that turns
// every change of them into named, grouped undo steps. It has no file form.
//
// Inserting and removing go through insertGraphics_atIndexes() and
// removeGraphicsAtIndexes(); property changes of the graphics are observed
// through their propertyChanged() signal. A graphic inserted in the current
// undo group is not recorded again when it changes in that group, so its
// creation and first changes are one step.
class SKTDocument : public QObject {
  Q_OBJECT
public:
  explicit SKTDocument(QObject *parent = nullptr);
  ~SKTDocument() override;

  platform::UndoManager *undoManager() const { return undoManager_; }

  const SKTGraphicList &graphics() const { return graphics_; }
  // Indexes ascending, one per graphic; each a position in the result.
  void insertGraphics_atIndexes(const SKTGraphicList &graphics, const QList<int> &indexes);
  void removeGraphicsAtIndexes(const QList<int> &indexes);
  void insertGraphic_atIndex(const SKTGraphicPtr &graphic, int index);
  void removeGraphicAtIndex(int index);
  void addInGraphics(const SKTGraphicPtr &graphic); // appends at the back
  // The graphics of that class, in array order.
  SKTGraphicList graphicsWithClass(const QString &className) const;
  SKTGraphicList rectangles() const { return graphicsWithClass(QStringLiteral("SKTRectangle")); }
  int indexOfGraphic(const SKTGraphic *graphic) const;

  // The size of the editor's selected image.
  QSizeF canvasSize() const;
  // The document closes without asking to save.
  bool canCloseDocument() const { return true; }

  // The property-change undo action.
  void setGraphicProperties(const std::shared_ptr<SKTMapTableOwner> &owner);
  void observeUndoManagerCheckpoint();

Q_SIGNALS:
  void graphicsInserted(const QList<int> &indexes, const SKTGraphicList &graphics);
  void graphicsRemoved(const QList<int> &indexes, const SKTGraphicList &graphics);

private:
  void startObservingGraphics(const SKTGraphicList &graphics);
  void stopObservingGraphics(const SKTGraphicList &graphics);
  void observeKeys(SKTGraphic *graphic, const QSet<QString> &keys);
  void undoablePropertyChanged(SKTGraphic *graphic, const QString &key,
                               const QVariant &oldValue, const QVariant &newValue);

  platform::UndoManager *undoManager_;
  SKTGraphicList graphics_;
  struct Observation {
    SKTGraphicPtr graphic;
    QSet<QString> keys;
    QList<QMetaObject::Connection> connections;
  };
  QHash<const SKTGraphic *, Observation> observed_;
  QSet<const SKTGraphic *> undoGroupInsertedGraphics_;
  std::shared_ptr<SKTMapTableOwner> undoGroupOldPropertiesPerGraphic_;
  QString undoGroupPresentablePropertyName_;
  bool undoGroupHasChangesToMultipleProperties_ = false;
};
