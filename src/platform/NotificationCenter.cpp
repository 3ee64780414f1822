/*
 * Keeps a list of registered blocks and calls the matching ones when a notification is posted. A
 * post selects its receivers under the mutex, then runs them after releasing it. Each registration
 * shares its block and an alive flag with the posts in progress, so a removal can still stop a
 * call that was already selected.
 */
#include "platform/NotificationCenter.h"

#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace platform {

NotificationCenter::NotificationCenter() = default;
NotificationCenter::~NotificationCenter() = default;

NotificationCenter &NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString &name,
                                                          const QObject *sender, Block block,
                                                          const QObject *context) {
  std::lock_guard lock(mutex_);
  const Token token = nextToken_++;
  // hasContext records that a context was given: once that object is destroyed the QPointer reads
  // null, which would otherwise look like a registration made without one.
  entries_.push_back(Entry{token, name, sender, context != nullptr, context,
                           std::make_shared<Block>(std::move(block)),
                           std::make_shared<bool>(true)});
  return token;
}

void NotificationCenter::removeObserver(Token token) {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->token == token) {
      *it->alive = false;
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

void NotificationCenter::removeObserver(const QObject *context) {
  removeObserver(context, QString());
}

void NotificationCenter::removeObserver(const QObject *context, const QString &name) {
  if (!context)
    return;
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    // A given name must be equal to the registered one, so a block registered for every
    // notification (empty name) stays when only "a" is removed.
    if (it->hasContext && it->context.data() == context && (name.isEmpty() || it->name == name)) {
      *it->alive = false;
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

void NotificationCenter::post(const QString &name, QObject *object, const QVariantMap &userInfo) {
  post(Notification{name, object, userInfo});
}

void NotificationCenter::post(const Notification &notification) {
  struct Pending {
    std::shared_ptr<Block> block;
    std::shared_ptr<bool> alive;
  };
  std::vector<Pending> pending;
  {
    std::lock_guard lock(mutex_);
    // Drop observers whose context has gone away.
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->hasContext && it->context.isNull()) {
        *it->alive = false;
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
    for (const Entry &e : entries_) {
      if (!e.name.isEmpty() && e.name != notification.name)
        continue;
      // The sender is compared by address and not dereferenced here.
      if (e.sender && e.sender != notification.object)
        continue;
      // Copying the shared pointers keeps the block callable after its entry is erased, and lets
      // blocks add or remove observers while the calls run. An observer added by such a block is
      // not part of this post.
      pending.push_back({e.block, e.alive});
    }
  }
  for (const Pending &p : pending) {
    // An observer removed by an earlier observer of this post is skipped.
    if (*p.alive)
      (*p.block)(notification);
  }
}

void NotificationCenter::postOnMainThread(const QString &name, QObject *object,
                                          const QVariantMap &userInfo) {
  QPointer<QObject> guard(object);
  const bool hadObject = object != nullptr;
  dispatchMain([this, name, guard, hadObject, userInfo] {
    // A sender destroyed before this runs cancels the post; without hadObject that would look the
    // same as a post made with no sender.
    if (hadObject && guard.isNull())
      return;
    post(name, guard.data(), userInfo);
  });
}

int NotificationCenter::observerCount(const QString &name) const {
  std::lock_guard lock(mutex_);
  return int(std::count_if(entries_.begin(), entries_.end(), [&](const Entry &e) {
    // Entries with a destroyed context stay in the list until the next post sweeps them, so they
    // are left out of the count.
    return (name.isEmpty() || e.name == name) && !(e.hasContext && e.context.isNull());
  }));
}

} // namespace platform
