#include "drawing/DrawingTheme.h"

namespace drawing::DrawingTheme {

namespace {
std::function<QColor()> &grayProvider() {
  static std::function<QColor()> provider;
  return provider;
}
std::function<QColor()> &highlighterProvider() {
  static std::function<QColor()> provider;
  return provider;
}
} // namespace

QColor canvasBackgroundGray() {
  return grayProvider() ? grayProvider()() : QColor(236, 236, 236);
}

QColor highlighter() {
  return highlighterProvider() ? highlighterProvider()() : QColor(255, 235, 59, 102);
}

void setCanvasBackgroundGrayProvider(std::function<QColor()> provider) {
  grayProvider() = std::move(provider);
}

void setHighlighterProvider(std::function<QColor()> provider) {
  highlighterProvider() = std::move(provider);
}

} // namespace drawing::DrawingTheme
