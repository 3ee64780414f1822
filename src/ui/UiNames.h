#pragma once

// Notification names the UI kit posts or observes on the default centre.
namespace UiNames {

// The desktop's appearance changed (light or dark); ColorManager posts it
// with the application as object once the palette follows. No userInfo.
inline constexpr char kAppAppearanceChanged[] = "appAppearanceChanged";

// An upload's progress below 90 %: {"PERCENTAGE"}. The service's network
// operations post it (object: the operation); the progress panel observes it.
inline constexpr char kUploadPercentage[] = "GOT_UPLOAD_PERCENTAGE";

} // namespace UiNames
