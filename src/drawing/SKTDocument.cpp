/*
 * Keeps the ordered graphics list and turns insertions, removals and property changes into undo
 * actions. Inserting and removing register each other as their inverse and switch the observation
 * of the graphics on and off. Observed property changes flow through undoablePropertyChanged(),
 * which gathers the old values of one undo group in a shared record and names the step. That
 * per-group state (record, name, set of newly inserted graphics) lives until the undo manager's
 * checkpoint signal clears it.
 */
#include "drawing/SKTDocument.h"

#include "appcore/EditorState.h"
#include "drawing/DrawingStrings.h"
#include "platform/UndoManager.h"

#include <QtDebug>

// Matches by identity. The returned pointer aims into mapTable, so it must not be kept across an
// append to the list.
QVariantMap *SKTMapTableOwner::find(const SKTGraphic *graphic) {
  for (auto &entry : mapTable)
    if (entry.first.get() == graphic)
      return &entry.second;
  return nullptr;
}

SKTDocument::SKTDocument(QObject *parent)
    : QObject(parent), undoManager_(new platform::UndoManager(this)) {
  connect(undoManager_, &platform::UndoManager::checkpoint, this,
          &SKTDocument::observeUndoManagerCheckpoint);
}

SKTDocument::~SKTDocument() {
  // The undo manager is a child object, deleted by the base destructor after this class's members
  // are gone, so its signals are cut off first.
  disconnect(undoManager_, nullptr, this, nullptr);
  stopObservingGraphics(graphics_);
}

void SKTDocument::insertGraphics_atIndexes(const SKTGraphicList &graphics,
                                           const QList<int> &indexes) {
  // A count mismatch rejects the whole call before anything is changed or registered.
  if (graphics.size() != indexes.size()) {
    qWarning("SKTDocument: %lld graphics for %lld indexes", qlonglong(graphics.size()),
             qlonglong(indexes.size()));
    return;
  }
  // Indexes are positions in the finished list, which works because they ascend: A and B at 1 and
  // 3 in [X, Y, Z] give [X, A, Y, Z], then [X, A, Y, B, Z].
  for (int i = 0; i < graphics.size(); ++i) {
    const int index = std::clamp(indexes[i], 0, int(graphics_.size()));
    graphics_.insert(index, graphics[i]);
  }
  for (const auto &graphic : graphics)
    graphic->setScriptingContainer(this);
  undoManager_->registerUndo([this, indexes] { removeGraphicsAtIndexes(indexes); }, this);
  // Marked only if the insertion itself was recorded. For a marked graphic
  // undoablePropertyChanged() drops the changes, as undoing the insertion removes the graphic
  // anyway.
  if (undoManager_->isUndoRegistrationEnabled())
    for (const auto &graphic : graphics)
      undoGroupInsertedGraphics_.insert(graphic.get());
  startObservingGraphics(graphics);
  Q_EMIT graphicsInserted(indexes, graphics);
}

void SKTDocument::removeGraphicsAtIndexes(const QList<int> &indexes) {
  SKTGraphicList removed;
  QList<int> valid;
  // Indexes outside the list are dropped, and the undo action gets only the valid ones, so that it
  // has one index per removed graphic.
  for (int index : indexes)
    if (index >= 0 && index < graphics_.size()) {
      removed.append(graphics_[index]);
      valid.append(index);
    }
  if (valid.size() != indexes.size())
    qWarning("SKTDocument: removing graphics at indexes outside the list");
  stopObservingGraphics(removed);
  // The captured list holds the removed graphics, so undoing puts back the same objects and not
  // copies; older actions that refer to them still fit.
  undoManager_->registerUndo([this, removed, valid] { insertGraphics_atIndexes(removed, valid); },
                             this);
  for (const auto &graphic : removed)
    graphic->setScriptingContainer(nullptr);
  // Back to front, so that a removal does not shift the positions still to come: for 1 and 3, item
  // 3 goes first and item 1 is still at 1.
  for (auto it = valid.crbegin(); it != valid.crend(); ++it)
    graphics_.removeAt(*it);
  Q_EMIT graphicsRemoved(valid, removed);
}

void SKTDocument::insertGraphic_atIndex(const SKTGraphicPtr &graphic, int index) {
  insertGraphics_atIndexes({graphic}, {index});
}

void SKTDocument::removeGraphicAtIndex(int index) {
  removeGraphicsAtIndexes({index});
}

void SKTDocument::addInGraphics(const SKTGraphicPtr &graphic) {
  insertGraphic_atIndex(graphic, int(graphics_.size()));
}

// Compares the exact class name, so graphics of a derived class are not included.
SKTGraphicList SKTDocument::graphicsWithClass(const QString &className) const {
  SKTGraphicList result;
  for (const auto &graphic : graphics_)
    if (graphic->className() == className)
      result.append(graphic);
  return result;
}

// Compares pointers, not contents; -1 when the graphic is not in the list.
int SKTDocument::indexOfGraphic(const SKTGraphic *graphic) const {
  for (int i = 0; i < graphics_.size(); ++i)
    if (graphics_[i].get() == graphic)
      return i;
  return -1;
}

QSizeF SKTDocument::canvasSize() const {
  return QSizeF(EditorState::shared().GetSelectedImage().size());
}

// Expects graphics that are not observed yet: a repeated call would add a second pair of
// connections to the same entry. The entry also holds the graphic, which keeps the raw pointer
// captured by the lambdas valid.
void SKTDocument::startObservingGraphics(const SKTGraphicList &graphics) {
  for (const auto &graphic : graphics) {
    SKTGraphic *g = graphic.get();
    Observation &observation = observed_[g];
    observation.graphic = graphic;
    observation.keys = g->keysForValuesToObserveForUndo();
    observation.connections << connect(g, &SKTGraphic::propertyChanged, this,
                                       [this, g](const QString &key, const QVariant &oldValue,
                                                 const QVariant &newValue) {
                                         // The keys are looked up when the signal arrives, so a
                                         // key set replaced by observeKeys() applies without
                                         // reconnecting.
                                         const auto it = observed_.constFind(g);
                                         if (it != observed_.constEnd() && it->keys.contains(key))
                                           undoablePropertyChanged(g, key, oldValue, newValue);
                                       })
                            << connect(
                                   g, &SKTGraphic::undoKeysChanged, this,
                                   [this, g](const QSet<QString> &, const QSet<QString> &newKeys) {
                                     observeKeys(g, newKeys);
                                   });
  }
}

void SKTDocument::observeKeys(SKTGraphic *graphic, const QSet<QString> &keys) {
  const auto it = observed_.find(graphic);
  if (it != observed_.end())
    it->keys = keys;
}

void SKTDocument::stopObservingGraphics(const SKTGraphicList &graphics) {
  for (const auto &graphic : graphics) {
    const auto it = observed_.find(graphic.get());
    if (it == observed_.end())
      continue;
    // Disconnected before the entry is erased, because the connection handles are stored in it.
    for (const auto &connection : it->connections)
      disconnect(connection);
    observed_.erase(it);
  }
}

void SKTDocument::undoablePropertyChanged(SKTGraphic *graphic, const QString &key,
                                          const QVariant &oldValue, const QVariant &newValue) {
  if (undoGroupInsertedGraphics_.contains(graphic))
    return;
  if (newValue == oldValue)
    return;
  // A change made while registration is off is not recorded at all: its old
  // value must not end up in the group's record (undoing the group would
  // revert it too), and it must not rename the step on top of the stack.
  if (!undoManager_->isUndoRegistrationEnabled())
    return;
  // The first recorded change of a group registers the group's single action. Later changes only
  // add to the record, which the action sees because both share it.
  if (!undoGroupOldPropertiesPerGraphic_) {
    undoGroupOldPropertiesPerGraphic_ = std::make_shared<SKTMapTableOwner>();
    const std::shared_ptr<SKTMapTableOwner> owner = undoGroupOldPropertiesPerGraphic_;
    undoManager_->registerUndo([this, owner] { setGraphicProperties(owner); }, this);
  }
  QVariantMap *oldValues = undoGroupOldPropertiesPerGraphic_->find(graphic);
  if (!oldValues) {
    // The record needs an owning pointer, and the observation has one; the caller has just found
    // the graphic in observed_.
    undoGroupOldPropertiesPerGraphic_->mapTable.append({observed_.value(graphic).graphic, {}});
    oldValues = &undoGroupOldPropertiesPerGraphic_->mapTable.last().second;
  }
  // Only the first old value counts: a stroke width going 5, 7, 9 within one group keeps 5, and
  // undoing returns to 5.
  if (!oldValues->contains(key))
    oldValues->insert(key, oldValue);
  // While undoing or redoing, the old values above are still recorded, which builds the reverse
  // action; only the naming is left out.
  if (undoManager_->isUndoing() || undoManager_->isRedoing())
    return;
  const QString name = graphic->presentableNameForKey(key);
  if (name.isEmpty()) {
    qCritical("%s lists %s as undoable but has no presentable name for it",
              qPrintable(graphic->className()), qPrintable(key));
    return;
  }
  // The first property names the step; a different one turns it into the "multiple" name, and the
  // flag then stops further renaming. Names are compared, not graphics, so changing the stroke
  // width of three graphics keeps "Stroke Width".
  if (!undoGroupPresentablePropertyName_.isEmpty()) {
    if (undoGroupHasChangesToMultipleProperties_ || undoGroupPresentablePropertyName_ == name)
      return;
    undoManager_->setActionName(drawing::localizedString(
        QStringLiteral("UndoStrings"), QStringLiteral("Change of Multiple Graphic Properties")));
    undoGroupHasChangesToMultipleProperties_ = true;
    undoGroupPresentablePropertyName_.clear();
  } else if (!undoGroupHasChangesToMultipleProperties_) {
    const QString format =
        drawing::localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Change of %@"));
    undoManager_->setActionName(QString(format).replace(QStringLiteral("%@"), name));
    undoGroupPresentablePropertyName_ = name;
  }
}

// Goes through setValueForKey(), so observed graphics announce these changes as usual and
// undoablePropertyChanged() can record the values being replaced.
void SKTDocument::setGraphicProperties(const std::shared_ptr<SKTMapTableOwner> &owner) {
  for (const auto &entry : owner->mapTable)
    for (auto it = entry.second.begin(); it != entry.second.end(); ++it)
      entry.first->setValueForKey(it.key(), it.value());
}

void SKTDocument::observeUndoManagerCheckpoint() {
  undoGroupHasChangesToMultipleProperties_ = false;
  undoGroupPresentablePropertyName_.clear();
  // Drops only the document's hold on the record; the registered action has its own and can still
  // be undone.
  undoGroupOldPropertiesPerGraphic_.reset();
  undoGroupInsertedGraphics_.clear();
}
