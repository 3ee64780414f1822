/*
 * Supplies two colours, each from a replaceable function or, when that is empty, from
 * ColorManager. Setters and getters share one stored function, so a new provider counts from the
 * next call.
 */
#include "drawing/DrawingTheme.h"

#include "ui/ColorManager.h"

namespace drawing::DrawingTheme {

namespace {
// Being a local static, the provider exists before its first use.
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
  return grayProvider() ? grayProvider()() : ColorManager::colorCanvasBackgroundColorGray();
}

QColor highlighter() {
  return highlighterProvider() ? highlighterProvider()() : ColorManager::colorHighlighter();
}

void setCanvasBackgroundGrayProvider(std::function<QColor()> provider) {
  grayProvider() = std::move(provider);
}

void setHighlighterProvider(std::function<QColor()> provider) {
  highlighterProvider() = std::move(provider);
}

} // namespace drawing::DrawingTheme
