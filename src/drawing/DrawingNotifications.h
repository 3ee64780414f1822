#pragma once

// Every notification the drawing library posts on the default centre, and
// the keys of what they carry. Observers and posters use these names, so a
// grep for one finds both.
//
// The canvas does not post notifications: it tells the editor that owns it
// through its delegate (GraphicViewDelegate).
namespace DrawingNotifications {

// The tool palette's selected row changed through its own action.
// Object: the palette (SKTToolPaletteController). No user information.
inline constexpr const char *SelectedToolDidChange = "SKTSelectedToolDidChange";

// The view-based drawing overlay (DrawingCanvasView): the pointer entered
// or left a shape view. No object; the shape view under SelectedViewKey.
inline constexpr const char *ViewSelected = "VIEW_SELECTED";
inline constexpr const char *ViewUnselected = "VIEW_UNSELECTED";
inline constexpr const char *SelectedViewKey = "SELECTED_VIEW";

} // namespace DrawingNotifications
