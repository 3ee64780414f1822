#pragma once

#include <QList>

class AppDelegate;

// The program's parts of the way out (QuitRoad), added at start-up and
// taken back by the destructor, in this order:
//   capture  an open capture the user has not saved goes to the history
//            folder under the name a history save gives it
//   uploads  running uploads stop (their windows close and clean up after
//            themselves); the service keeps nothing of them
//   exports  movie and GIF writing stops; the engine removes the unfinished
//            files
class QuitParts {
public:
  explicit QuitParts(AppDelegate *app);
  ~QuitParts();
  QuitParts(const QuitParts &) = delete;
  QuitParts &operator=(const QuitParts &) = delete;

private:
  QList<int> ids_;
};
