/*
 * Holds the registered parts in the order they were added and walks them for two purposes:
 * collecting the lines for the question, and running the final keep before the settings are
 * flushed.
 */
#include "appcore/QuitRoad.h"

#include "platform/UserDefaults.h"

#include <QDebug>

#include <exception>

QuitRoad &QuitRoad::shared() {
  static QuitRoad road;
  return road;
}

int QuitRoad::add(Part part) {
  // Ids are not reused after a removal, so an old id cannot remove a newer part.
  const int id = nextId_++;
  parts_.push_back({id, std::move(part)});
  return id;
}

void QuitRoad::remove(int id) {
  std::erase_if(parts_, [id](const Entry &e) { return e.id == id; });
}

QStringList QuitRoad::runningWork() const {
  QStringList lines;
  // This walks the live list, so a runningWork callback must not add or remove parts.
  for (const Entry &e : parts_)
    if (e.part.runningWork)
      lines += e.part.runningWork();
  return lines;
}

void QuitRoad::keepEverything() {
  // Copied: a part may add or remove parts while it runs.
  const std::vector<Entry> parts = parts_;
  for (const Entry &e : parts) {
    if (!e.part.keep)
      continue;
    try {
      e.part.keep();
    } catch (const std::exception &error) {
      qWarning().noquote() << "Quitting:" << e.part.name << "failed:" << error.what();
    }
  }
  // Comes last so that settings changed by the parts are written too.
  platform::UserDefaults::standard().synchronize();
}
