/*
 * Creates the one shared state on first use and bounds the step number before it is stored.
 */
#include "appcore/EditorState.h"

EditorState &EditorState::shared() {
  static EditorState state;
  return state;
}

void EditorState::setStepIncrementCounter(qint64 n) {
  if (n < 0)
    n = 0;
  else if (n > 999)
    n = 1;
  // The bounds were applied in 64 bits, so this narrowing cannot lose anything.
  stepCounter = qint32(n);
}
