#pragma once

#include "platform/grab/ScreenGrabber.h"

#include <QList>

#include <functional>

namespace platform {

// A grabber for tests: answers every grab with the next queued result (none
// left: the user cancelled) and records what was asked.
class FakeScreenGrabber : public ScreenGrabber {
public:
  bool allowed = true;
  QList<GrabResult> answers; // consumed front first; empty answers a cancel
  QList<QRect> rectsAsked;
  int regionSelections = 0;
  int fullScreenGrabs = 0;
  int prepared = 0;

  bool canRecordScreen() const override { return allowed; }
  void selectRegion(Completion done) override {
    ++regionSelections;
    done(next());
  }
  void grabScreenUnderPointer(Completion done) override {
    ++fullScreenGrabs;
    done(next());
  }
  std::function<void()> beforeRectGrab; // looks at the screen as the grab would
  void grabRect(const QRect &rect, Completion done) override {
    if (beforeRectGrab)
      beforeRectGrab();
    rectsAsked << rect;
    done(next());
  }
  bool isBusy() const override { return false; }
  void prepare() override { ++prepared; }

private:
  GrabResult next() { return answers.isEmpty() ? GrabResult::cancelled() : answers.takeFirst(); }
};

} // namespace platform
