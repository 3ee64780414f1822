#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// What the program does on its way out, whatever ends it: the tray's Exit
// (which first asks while work is running) or a signal from the session
// (which does not ask). The libraries above the application object add one
// part each at start-up; the quit runs every part's `keep` in the order
// they were added, then flushes the settings.
class QuitRoad {
public:
  struct Part {
    QString name; // for the log
    // What quitting now would stop, one line per piece of work, for the
    // question; empty when nothing of this part is running.
    std::function<QStringList()> runningWork;
    // Keeps what is unsaved and stops what runs, removing its unfinished
    // files. Must return quickly: the whole quit has two seconds (a capture
    // being written to the history folder may take up to twenty).
    std::function<void()> keep;
  };

  static QuitRoad &shared();

  // Answers an id for remove().
  int add(Part part);
  void remove(int id);

  // The lines of every part's running work, in the order of the parts.
  QStringList runningWork() const;
  // Runs every part's keep (a part that throws does not stop the others)
  // and writes the settings to disk.
  void keepEverything();

private:
  struct Entry {
    int id;
    Part part;
  };
  std::vector<Entry> parts_;
  int nextId_ = 1;
};
