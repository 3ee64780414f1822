#pragma once

#include "ui/FontName.h"

#include <array>
#include <cstddef>
#include <string_view>

// The drawing tools. The values are the tool palette's rows: what the
// toolbar buttons carry as their tag and what the canvas reads to know
// which graphic a mouse-down creates.
enum class SKTToolRow : int {
  Selection = 0,
  Rectangle = 1,
  Arrow = 2,
  Line = 3,
  Text = 4,
  Circle = 5,
  Crop = 6,
  Magnifier = 7,
  Eraser = 8,
  Step = 9,
  Highlighter = 10,
  Watermark = 11,
  Pixelate = 12,
  ArrowCaption = 13,
  CaptionText = 14,
  Pen = 15,
};

// One tool: everything the toolbar, the tool actions and the canvas know
// about it.
struct SKTToolInfo {
  SKTToolRow row;
  // Object name of the tool's own toolbar button, or null for a tool that
  // shows on another tool's button (see shownOn).
  const char *button;
  // The row whose button shows this tool as the selected one: the tool's
  // own, or the text tool's for the caption text.
  SKTToolRow shownOn;
  // Position of the own button on the toolbar, from the left; -1 without one.
  int toolbarSlot;
  const char *tooltip;      // of the own button; empty without one
  QString (*glyph)();       // the own button's plain icon; null without one
  double glyphTurn;         // degrees the glyph is turned by
  const char *graphicClass; // what a mouse-down creates; empty for the pointer
  const char *action;       // the tool action's name
  // The name the editor remembers to bring the tool back after the pointer
  // has left a graphic: the action itself, or a next-time action that
  // selects the row without opening the tool's popover.
  const char *remembered;
};

// The one table of tools, indexed by SKTToolRow. Adding a tool is one
// enumerator and one row here; the checks below keep the two in step.
// Names and strings are exactly the ones stored documents, the toolbar and
// the remembered names use ("Hight", "Textview", "drawPixelateNextTime:").
inline constexpr std::array kToolTable{
    // clang-format off
    SKTToolInfo{SKTToolRow::Selection, "iSelection", SKTToolRow::Selection, 0,
                "Pointer", &FontName::imageToolbarSelected, 0,
                "", "Selection:", "Selection:"},
    SKTToolInfo{SKTToolRow::Rectangle, "iRectangle", SKTToolRow::Rectangle, 5,
                "Draw rectangle.", &FontName::imageRectangle, 0,
                "SKTRectangle", "DrawRectangle:", "DrawRectangle:"},
    SKTToolInfo{SKTToolRow::Arrow, "iArrow", SKTToolRow::Arrow, 1,
                "Draw arrow.", &FontName::imageArrow, 45,
                "SKTArrow", "DrawArrow:", "DrawArrow:"},
    SKTToolInfo{SKTToolRow::Line, "iLine", SKTToolRow::Line, 3,
                "Draw line.", &FontName::imageLine, 45,
                "SKTLine", "DrawLine:", "DrawLine:"},
    SKTToolInfo{SKTToolRow::Text, "iTextView", SKTToolRow::Text, 7,
                "Draw textview.", &FontName::imageText, 0,
                "SKTText", "DrawTextview:", "DrawTextview:"},
    SKTToolInfo{SKTToolRow::Circle, "iCircle", SKTToolRow::Circle, 6,
                "Draw circle", &FontName::imageCircle, 0,
                "SKTCircle", "DrawCircle:", "DrawCircle:"},
    SKTToolInfo{SKTToolRow::Crop, "cropButton", SKTToolRow::Crop, 10,
                "Crop Image", &FontName::imageCrop, 0,
                "SKTCropView", "DrawCrop:", "DrawCrop:"},
    SKTToolInfo{SKTToolRow::Magnifier, "btnMagnifier", SKTToolRow::Magnifier, 11,
                "Magnify", &FontName::imageSearch, 0,
                "SKTMagnifier", "DrawMagnifier:", "DrawMagnifierNextTime:"},
    SKTToolInfo{SKTToolRow::Eraser, "btnEraser", SKTToolRow::Eraser, 13,
                "Eraser", &FontName::imageEraser, 0,
                "SKTEraser", "DrawEraser:", "DrawEraserNextTime:"},
    SKTToolInfo{SKTToolRow::Step, "btnSteps", SKTToolRow::Step, 8,
                "Steps", &FontName::imageStep, 0,
                "SKTStep", "DrawSteps:", "DrawSteps:"},
    SKTToolInfo{SKTToolRow::Highlighter, "btnHightLighter", SKTToolRow::Highlighter, 9,
                "Highlighter", &FontName::imageHighLighter, 0,
                "SKTHightlighter", "DrawHighLighter:", "DrawHighLighter:"},
    SKTToolInfo{SKTToolRow::Watermark, "btnWatermark", SKTToolRow::Watermark, 14,
                "Watermark", &FontName::imageWatermark, 0,
                "SKTWatermark", "DrawWaterMark:", "DrawWaterMark:"},
    SKTToolInfo{SKTToolRow::Pixelate, "btnPixelate", SKTToolRow::Pixelate, 12,
                "Pixelate", &FontName::imagePixelate, 0,
                "SKTPixelate", "DrawPixelate:", "drawPixelateNextTime:"},
    SKTToolInfo{SKTToolRow::ArrowCaption, "iArrowCaption", SKTToolRow::ArrowCaption, 2,
                "Draw caption.", &FontName::imageArrowCaption, 0,
                "SKTArrowCaption", "DrawArrowCaption:", "DrawArrowCaption:"},
    SKTToolInfo{SKTToolRow::CaptionText, nullptr, SKTToolRow::Text, -1,
                "", nullptr, 0,
                "SKTCaptionText", "DrawCaptionTextview:", "DrawCaptionTextview:"},
    SKTToolInfo{SKTToolRow::Pen, "iHandLine", SKTToolRow::Pen, 4,
                "Draw Free Hand line.", &FontName::imageHandLine, 0,
                "SKTHandLine", "DrawHandLine:", "DrawHandLineNextTime:"},
    // clang-format on
};

inline constexpr int kToolRowCount = int(kToolTable.size());

constexpr const SKTToolInfo &toolInfo(SKTToolRow row) {
  return kToolTable[std::size_t(row)];
}

inline constexpr bool hasOwnButton(const SKTToolInfo &tool) {
  return tool.button != nullptr;
}

inline constexpr int kToolButtonCount = [] {
  int n = 0;
  for (const SKTToolInfo &t : kToolTable)
    n += hasOwnButton(t);
  return n;
}();

// The tools with a button of their own, in the toolbar's order.
inline constexpr std::array<SKTToolRow, kToolButtonCount> kToolbarOrder = [] {
  std::array<SKTToolRow, kToolButtonCount> order{};
  for (const SKTToolInfo &t : kToolTable)
    if (hasOwnButton(t))
      order[std::size_t(t.toolbarSlot)] = t.row;
  return order;
}();

namespace tool_table_checks {
constexpr bool rowsInEnumOrder() {
  for (std::size_t i = 0; i < kToolTable.size(); ++i)
    if (kToolTable[i].row != SKTToolRow(int(i)))
      return false;
  return true;
}
constexpr bool buttonsConsistent() {
  for (const SKTToolInfo &t : kToolTable) {
    const SKTToolInfo &shown = kToolTable[std::size_t(t.shownOn)];
    if (!hasOwnButton(shown) || shown.shownOn != shown.row)
      return false; // a tool shows on a button of its own tool
    if (hasOwnButton(t) != (t.shownOn == t.row))
      return false;
    // (Whether a glyph is set is checked by the tests: comparing a function's
    // address with null is not a constant expression under the sanitizers.)
    if (hasOwnButton(t) && std::string_view(t.tooltip).empty())
      return false;
  }
  return true;
}
constexpr bool slotsArePlaces() {
  std::array<int, kToolTable.size()> used{};
  for (const SKTToolInfo &t : kToolTable) {
    if (!hasOwnButton(t))
      continue;
    if (t.toolbarSlot < 0 || t.toolbarSlot >= kToolButtonCount || used[t.toolbarSlot]++)
      return false;
  }
  return true;
}
constexpr bool namesDistinct() {
  for (std::size_t i = 0; i < kToolTable.size(); ++i)
    for (std::size_t j = 0; j < kToolTable.size(); ++j) {
      if (i == j)
        continue;
      const SKTToolInfo &a = kToolTable[i], &b = kToolTable[j];
      if (std::string_view(a.action) == b.action || std::string_view(a.remembered) == b.action ||
          std::string_view(a.remembered) == b.remembered)
        return false;
      if (hasOwnButton(a) && hasOwnButton(b) && std::string_view(a.button) == b.button)
        return false;
      if (!std::string_view(a.graphicClass).empty() &&
          std::string_view(a.graphicClass) == b.graphicClass)
        return false;
    }
  return true;
}
} // namespace tool_table_checks

static_assert(tool_table_checks::rowsInEnumOrder(), "kToolTable rows must follow SKTToolRow");
static_assert(tool_table_checks::buttonsConsistent(),
              "a tool without its own button must show on one that has it");
static_assert(tool_table_checks::slotsArePlaces(), "toolbar slots must be 0..buttons-1, each once");
static_assert(tool_table_checks::namesDistinct(), "tool names must be distinct");
