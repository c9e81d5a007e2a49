#pragma once
// The appearance the whole application is drawn in.

#include <QString>

#include <optional>

namespace fw {

// "light" and "dark" set Fusion palettes of our own; anything else (absent too) gives
// back the platform's own palette and style.
void applyTheme(const std::optional<QString>& theme);

}  // namespace fw
