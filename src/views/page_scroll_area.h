#pragma once
// The scroll area of a screen's page: up and down only, when the window is shorter than
// the page, frameless over the window's own background, and no Tab stop itself.

class QScrollArea;

namespace fw {

QScrollArea* pageScrollArea();

}  // namespace fw
