/*
 * Keeps undo and redo history as stacks of groups of closures. A registered action goes into the
 * innermost open group, and a group that closes moves into its parent or, at the top level, onto
 * the undo stack. Undoing or redoing pops a group and runs its actions backwards while new
 * registrations are diverted into a recording group, which then becomes the step on the opposite
 * stack. A new action outside undo and redo clears the redo stack, since those steps no longer fit
 * the changed state.
 */
#include "platform/UndoManager.h"

#include "platform/NotificationCenter.h"

#include <QTimer>
#include <QtDebug>

namespace platform {

const char *const UndoManager::CheckpointNotification = "NSUndoManagerCheckpointNotification";
const char *const UndoManager::DidOpenUndoGroupNotification =
    "NSUndoManagerDidOpenUndoGroupNotification";
const char *const UndoManager::DidCloseUndoGroupNotification =
    "NSUndoManagerDidCloseUndoGroupNotification";

namespace {
// Takes auto because Group is a private type that a free function cannot name. A name alone counts
// as content, which is what keeps named empty steps.
bool hasContent(const auto &group) {
  return !group.items.empty() || !group.name.isEmpty();
}
} // namespace

UndoManager::UndoManager(QObject *parent) : QObject(parent) {}

UndoManager::~UndoManager() = default;

void UndoManager::post(const char *name) {
  NotificationCenter::defaultCenter().post(QString::fromLatin1(name), this);
}

void UndoManager::registerUndo(Action action, const QObject *target) {
  if (!action || !isUndoRegistrationEnabled())
    return;
  Item item;
  item.action = std::move(action);
  item.target = target;
  // An action run by undo or redo registers its inverse here, so it must reach neither the open
  // groups nor the redo-clearing code below.
  if (undoing_ || redoing_) {
    if (recording_)
      recording_->items.push_back(std::move(item));
    return;
  }
  if (open_.empty()) {
    if (!groupsByEvent_) {
      // Outside any group with event grouping off: the action is a step of
      // its own.
      auto group = std::make_unique<Group>();
      group->items.push_back(std::move(item));
      pushClosedTopGroup(std::move(group));
      return;
    }
    beginUndoGrouping();
    eventGroupOpen_ = true;
    scheduleEventGroupEnd();
  }
  open_.back()->items.push_back(std::move(item));
  if (!redoStack_.empty()) {
    redoStack_.clear();
  }
  Q_EMIT stateChanged();
}

void UndoManager::scheduleEventGroupEnd() {
  // One pending timer is enough: if the event group is closed and another opened before it fires,
  // that timer closes the new one.
  if (eventGroupEndScheduled_)
    return;
  eventGroupEndScheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    eventGroupEndScheduled_ = false;
    // The group may have been closed already, for instance by undo(), which closes a single open
    // group first.
    if (!eventGroupOpen_)
      return;
    if (open_.size() == 1)
      endUndoGrouping();
    else
      scheduleEventGroupEnd(); // an explicit group is still open inside it
  });
}

void UndoManager::beginUndoGrouping() {
  if (!open_.empty()) {
    Q_EMIT checkpoint();
    post(CheckpointNotification);
  }
  open_.push_back(std::make_unique<Group>());
  Q_EMIT didOpenUndoGroup();
  post(DidOpenUndoGroupNotification);
}

void UndoManager::endUndoGrouping() {
  if (open_.empty()) {
    qWarning("UndoManager: endUndoGrouping without an open group");
    return;
  }
  // The group is still open at this point, so an action registered by a directly connected slot
  // still becomes part of it.
  Q_EMIT checkpoint();
  post(CheckpointNotification);
  std::unique_ptr<Group> group = std::move(open_.back());
  open_.pop_back();
  if (!open_.empty()) {
    // A nested group without actions is dropped even when it has a name, unlike a top-level one.
    if (!group->items.empty()) {
      Item item;
      item.group = std::move(group);
      open_.back()->items.push_back(std::move(item));
    }
  } else {
    eventGroupOpen_ = false;
    pushClosedTopGroup(std::move(group));
  }
  Q_EMIT didCloseUndoGroup();
  post(DidCloseUndoGroupNotification);
  Q_EMIT stateChanged();
}

int UndoManager::groupingLevel() const {
  return int(open_.size());
}

// Affects the next registration that finds no open group; an event group already open is still
// closed by its timer.
void UndoManager::setGroupsByEvent(bool on) {
  groupsByEvent_ = on;
}

void UndoManager::disableUndoRegistration() {
  ++disableCount_;
}

void UndoManager::enableUndoRegistration() {
  // Keeps the count from going below zero, where registration would read as disabled because the
  // test is for exactly zero.
  if (disableCount_ == 0) {
    qWarning("UndoManager: enableUndoRegistration without a matching disable");
    return;
  }
  --disableCount_;
}

void UndoManager::pushClosedTopGroup(std::unique_ptr<Group> group) {
  if (!hasContent(*group))
    return;
  undoStack_.push_back(std::move(group));
  if (!undoing_ && !redoing_)
    redoStack_.clear();
  Q_EMIT stateChanged();
}

// During undo or redo the name goes to the inverse being recorded, ahead of any open group.
// Otherwise the outermost open group gets it, since that is the one that becomes the step.
void UndoManager::setActionName(const QString &name) {
  if ((undoing_ || redoing_) && recording_)
    recording_->name = name;
  else if (!open_.empty())
    open_.front()->name = name;
  else if (!undoStack_.empty())
    undoStack_.back()->name = name;
  else
    return;
  Q_EMIT stateChanged();
}

QString UndoManager::undoActionName() const {
  // An open group with content counts as the newest step because undo() closes it before
  // replaying.
  if (!open_.empty() && hasContent(*open_.front()))
    return open_.front()->name;
  return undoStack_.empty() ? QString() : undoStack_.back()->name;
}

QString UndoManager::redoActionName() const {
  return redoStack_.empty() ? QString() : redoStack_.back()->name;
}

bool UndoManager::canUndo() const {
  return !undoStack_.empty() || (!open_.empty() && hasContent(*open_.front()));
}

bool UndoManager::canRedo() const {
  return !redoStack_.empty();
}

// Runs newest first, descending into nested groups. Items A, B, {C, D} run as D, C, B, A; if each
// registers one inverse, these are recorded in that order, so the opposite replay runs them from A
// to D.
void UndoManager::run(Group &group, bool asUndo) {
  for (auto it = group.items.rbegin(); it != group.items.rend(); ++it) {
    if (it->group)
      run(*it->group, asUndo);
    else if (it->action)
      it->action();
  }
}

bool UndoManager::joinTopStepToPrevious() {
  if (!open_.empty() || undoStack_.size() < 2 || undoing_ || redoing_)
    return false;
  Item item;
  item.group = std::move(undoStack_.back());
  undoStack_.pop_back();
  // The joined step goes in last as a nested group, so run() reverses it before the earlier step's
  // own actions.
  undoStack_.back()->items.push_back(std::move(item));
  Q_EMIT stateChanged();
  return true;
}

void UndoManager::undo() {
  if (open_.size() == 1) {
    endUndoGrouping();
  } else if (open_.size() > 1) {
    qWarning("UndoManager: undo with nested groups open");
    return;
  }
  // Checked after the closing above, which may have added a step or dropped an empty group. An
  // action that calls undo() while a replay is running is ignored here.
  if (undoStack_.empty() || undoing_ || redoing_)
    return;
  replay(undoStack_, redoStack_, true);
}

void UndoManager::redo() {
  if (!open_.empty() || redoStack_.empty() || undoing_ || redoing_)
    return;
  replay(redoStack_, undoStack_, false);
}

// Runs the newest group of `from`; what its actions register while they run
// becomes the inverse group on `to` (kept when it holds actions, or when it
// is named and registration was on).
void UndoManager::replay(std::vector<std::unique_ptr<Group>> &from,
                         std::vector<std::unique_ptr<Group>> &to, bool undoing) {
  Q_EMIT checkpoint();
  post(CheckpointNotification);
  if (undoing)
    Q_EMIT willUndoChange();
  else
    Q_EMIT willRedoChange();
  // The group is owned locally while it runs, so actions that change the stacks cannot destroy it.
  std::unique_ptr<Group> group = std::move(from.back());
  from.pop_back();
  // Sampled before the actions run, so a disable or enable made by them does not decide whether a
  // named empty inverse is kept.
  const bool recordable = isUndoRegistrationEnabled();
  recording_ = std::make_unique<Group>();
  recording_->name = group->name;
  bool &flag = undoing ? undoing_ : redoing_;
  flag = true;
  run(*group, undoing);
  flag = false;
  std::unique_ptr<Group> inverse = std::move(recording_);
  // Pushed directly, because the flag is already down and pushClosedTopGroup() would clear the
  // redo steps still waiting after a redo.
  if (!inverse->items.empty() || (recordable && !inverse->name.isEmpty()))
    to.push_back(std::move(inverse));
  Q_EMIT checkpoint();
  post(CheckpointNotification);
  if (undoing)
    Q_EMIT didUndoChange();
  else
    Q_EMIT didRedoChange();
  Q_EMIT stateChanged();
}

void UndoManager::undoNestedGroup() {
  if (open_.empty()) {
    undo();
    return;
  }
  Group &parent = *open_.back();
  // The nested group must be the parent's last item: with A, {B} the group B is undone, but with
  // {B}, A the newer A blocks it.
  if (parent.items.empty() || !parent.items.back().group) {
    qWarning("UndoManager: undoNestedGroup with no closed nested group");
    return;
  }
  // Taken out of the parent, so that undoing the parent later does not run these actions again.
  std::unique_ptr<Group> group = std::move(parent.items.back().group);
  parent.items.pop_back();
  Q_EMIT willUndoChange();
  const bool recordable = isUndoRegistrationEnabled();
  recording_ = std::make_unique<Group>();
  recording_->name = group->name;
  undoing_ = true;
  run(*group, true);
  undoing_ = false;
  std::unique_ptr<Group> inverse = std::move(recording_);
  if (!inverse->items.empty() || (recordable && !inverse->name.isEmpty()))
    redoStack_.push_back(std::move(inverse));
  Q_EMIT didUndoChange();
  Q_EMIT stateChanged();
}

void UndoManager::removeTarget(Group &group, const QObject *target) {
  auto &items = group.items;
  // Nested groups are cleaned first, so those left without items can be erased below in the same
  // pass.
  for (auto &item : items)
    if (item.group)
      removeTarget(*item.group, target);
  std::erase_if(items, [target](const Item &item) {
    return item.group ? item.group->items.empty() : item.target == target;
  });
}

void UndoManager::removeAllActions() {
  undoStack_.clear();
  redoStack_.clear();
  // Open groups are emptied but stay open, so pending endUndoGrouping() calls still find their
  // match.
  for (auto &group : open_)
    group->items.clear();
  Q_EMIT stateChanged();
}

void UndoManager::removeAllActionsWithTarget(const QObject *target) {
  // A null target would match every action registered without one.
  if (!target)
    return;
  for (auto *stack : {&undoStack_, &redoStack_}) {
    for (auto &group : *stack)
      removeTarget(*group, target);
    // A step emptied by the removal goes too, unless it has a name.
    std::erase_if(*stack, [](const std::unique_ptr<Group> &g) { return !hasContent(*g); });
  }
  for (auto &group : open_)
    removeTarget(*group, target);
  Q_EMIT stateChanged();
}

} // namespace platform
