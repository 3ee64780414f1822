#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// One posted notification: a name, the object that posted it (may be null)
// and a dictionary of extra values.
struct Notification {
  QString name;
  QObject *object = nullptr;
  QVariantMap userInfo;
};

// Named notifications between objects that do not hold each other.
// Delivery is synchronous, on the posting thread, in registration order.
// Observers register a block, optionally filtered by sender object, and are
// removed by token or by the observer (context) they were registered for;
// an observer whose context is destroyed is removed automatically.
class NotificationCenter {
public:
  using Token = quint64;
  using Block = std::function<void(const Notification &)>;

  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter &) = delete;
  NotificationCenter &operator=(const NotificationCenter &) = delete;

  static NotificationCenter &defaultCenter();

  // name empty: every notification. sender null: from any object.
  // context: the observer; removeObserver(context) removes all of its blocks.
  Token addObserver(const QString &name, const QObject *sender, Block block,
                    const QObject *context = nullptr);
  Token addObserver(const QObject *context, const QString &name, Block block) {
    return addObserver(name, nullptr, std::move(block), context);
  }

  void removeObserver(Token token);
  void removeObserver(const QObject *context);
  void removeObserver(const QObject *context, const QString &name);

  void post(const Notification &notification);
  void post(const QString &name, QObject *object = nullptr, const QVariantMap &userInfo = {});

  // Posts on the main thread: synchronously when already there, otherwise
  // queued to the main event loop.
  void postOnMainThread(const QString &name, QObject *object = nullptr,
                        const QVariantMap &userInfo = {});

  int observerCount(const QString &name = {}) const;

private:
  struct Entry {
    Token token;
    QString name;
    const QObject *sender;
    bool hasContext;
    QPointer<const QObject> context;
    std::shared_ptr<Block> block;
    std::shared_ptr<bool> alive;
  };
  mutable std::recursive_mutex mutex_;
  std::vector<Entry> entries_;
  Token nextToken_ = 1;
};

} // namespace platform
