#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

// A document's undo and redo stacks.
//
// Actions are registered as closures and collected in groups; one group is
// one step of Undo or Redo. While groupsByEvent() is on (the default), the
// first registration with no open group opens a group that is closed when
// control returns to the event loop, so everything one event changes is one
// step. Groups may be nested; a nested group becomes part of its parent when
// it is closed and can be undone on its own with undoNestedGroup() while the
// parent is still open.
//
// Registration can be switched off (counted: every disable needs an enable);
// registrations made while it is off are dropped.
//
// Closing a group that holds no action drops it, unless it is a top-level
// group with an action name: such a named empty step is kept, so that a
// caller can record a step whose effect it applies itself.
//
// Actions run during undo() register their inverse, which becomes the redo
// step (carrying the undone step's name), and the other way round.
class UndoManager : public QObject {
  Q_OBJECT
public:
  using Action = std::function<void()>;

  explicit UndoManager(QObject *parent = nullptr);
  ~UndoManager() override;

  // Records an action. target (optional) lets removeAllActionsWithTarget()
  // drop the actions of an object that goes away.
  void registerUndo(Action action, const QObject *target = nullptr);

  void beginUndoGrouping();
  void endUndoGrouping();
  int groupingLevel() const;

  bool groupsByEvent() const { return groupsByEvent_; }
  void setGroupsByEvent(bool on);

  void disableUndoRegistration();
  void enableUndoRegistration();
  bool isUndoRegistrationEnabled() const { return disableCount_ == 0; }

  // Names the step being built: the open top-level group, else the group
  // being recorded by undo/redo, else the step on top of the undo stack.
  void setActionName(const QString &name);
  QString undoActionName() const;
  QString redoActionName() const;

  bool canUndo() const;
  bool canRedo() const;
  bool isUndoing() const { return undoing_; }
  bool isRedoing() const { return redoing_; }

  // Undoes the top step. An open event group is closed first; with an
  // explicit group still open nothing happens (a caller error).
  void undo();
  void redo();
  // Undoes the most recently closed group nested in the open group, or the
  // top step when no group is open.
  void undoNestedGroup();

  // Makes the newest step part of the one before it, so that one Undo takes
  // both back (a follow-up that completes what the earlier step began); the
  // earlier step keeps its name. Answers false, changing nothing, while a
  // group is open or with fewer than two steps.
  bool joinTopStepToPrevious();

  void removeAllActions();
  void removeAllActionsWithTarget(const QObject *target);

  int undoCount() const { return int(undoStack_.size()); }
  int redoCount() const { return int(redoStack_.size()); }

  // Names of the notifications also posted on the default notification
  // centre (object: this manager), so that views can follow any manager.
  static const char *const CheckpointNotification;
  static const char *const DidOpenUndoGroupNotification;
  static const char *const DidCloseUndoGroupNotification;

Q_SIGNALS:
  // Opened or closed a group (not when a top-level group opens).
  void checkpoint();
  void didOpenUndoGroup();
  void didCloseUndoGroup();
  void willUndoChange();
  void didUndoChange();
  void willRedoChange();
  void didRedoChange();
  // canUndo, canRedo or an action name may have changed.
  void stateChanged();

private:
  struct Group;
  struct Item {
    Action action;
    const QObject *target = nullptr;
    std::unique_ptr<Group> group; // set for a nested group
  };
  struct Group {
    QString name;
    std::vector<Item> items;
  };

  void post(const char *name);
  void pushClosedTopGroup(std::unique_ptr<Group> group);
  void run(Group &group, bool asUndo);
  void replay(std::vector<std::unique_ptr<Group>> &from, std::vector<std::unique_ptr<Group>> &to,
              bool undoing);
  void scheduleEventGroupEnd();
  static void removeTarget(Group &group, const QObject *target);

  std::vector<std::unique_ptr<Group>> undoStack_;
  std::vector<std::unique_ptr<Group>> redoStack_;
  std::vector<std::unique_ptr<Group>> open_; // open groups, outermost first
  std::unique_ptr<Group> recording_;         // inverse being built by undo/redo
  bool groupsByEvent_ = true;
  bool eventGroupOpen_ = false;
  bool eventGroupEndScheduled_ = false;
  int disableCount_ = 0;
  bool undoing_ = false;
  bool redoing_ = false;
};

} // namespace platform
