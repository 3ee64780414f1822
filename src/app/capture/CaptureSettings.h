#pragma once

// The capture switches of the settings dictionary "Prefrence_Settings".
namespace CaptureSettings {

// "IncludeInfoKey": a non-zero integer adds the image-info strip.
bool includeInfo();
// "AutoCopyClipboardKey": a non-zero integer copies every capture.
bool autoCopy();

} // namespace CaptureSettings
