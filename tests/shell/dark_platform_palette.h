#pragma once
// A dark palette as a desktop's palette tool serves it, for tests of the "System"
// appearance over a dark platform.

#include <QColor>
#include <QPalette>

#include <utility>

namespace fw::test {

// The darkest of the colour schemes a desktop's palette tool ships ("darker", as qt6ct
// has it): a window of #222020, a sidebar fill (alternate base) of #5c5b5a, a blue selection.
inline QPalette darkPlatformPalette() {
    QPalette p;
    const std::pair<QPalette::ColorRole, QRgb> roles[] = {
        {QPalette::WindowText, 0xffffff},      {QPalette::Button, 0x424245},     {QPalette::Light, 0x979797},
        {QPalette::Midlight, 0x5e5c5b},        {QPalette::Dark, 0x302f2e},       {QPalette::Mid, 0x4a4947},
        {QPalette::Text, 0xffffff},            {QPalette::BrightText, 0xffffff}, {QPalette::ButtonText, 0xffffff},
        {QPalette::Base, 0x3d3d3d},            {QPalette::Window, 0x222020},     {QPalette::Shadow, 0xe7e4e0},
        {QPalette::Highlight, 0x12608a},       {QPalette::HighlightedText, 0xf9f9f9},
        {QPalette::Link, 0x0986d3},            {QPalette::LinkVisited, 0xa70b06},
        {QPalette::AlternateBase, 0x5c5b5a},   {QPalette::ToolTipBase, 0x3f3f36},
        {QPalette::ToolTipText, 0xffffff},
    };
    for (const auto& [role, rgb] : roles) p.setColor(role, QColor::fromRgb(rgb));
    p.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 128));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor::fromRgb(0x808080));
    return p;
}

}  // namespace fw::test
