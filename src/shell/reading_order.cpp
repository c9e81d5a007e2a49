/*
 * Flattens a widget tree into a list of its Tab stops by walking it depth first, each widget ahead
 * of its children. The lookup and the focus move build that list afresh at each call, so nothing
 * here goes stale when rows come and go.
 */
#include "shell/reading_order.h"

#include <QLayout>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

namespace fw {

namespace {

bool isTabStop(const QWidget* widget) {
    // StrongFocus and WheelFocus contain the TabFocus bit, so the mask accepts them and rejects
    // ClickFocus. A widget with a focus proxy hands its focus on, so only the proxy can count as
    // the stop.
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy() && widget->isEnabled();
}

void addLaidOut(const QLayout* layout, std::vector<QWidget*>& children) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        // An item that is neither widget nor layout, such as a spacer, is passed over. A nested
        // layout is unfolded in place: a column of A, a row of B and C, then D gives A, B, C, D.
        if (QWidget* widget = item->widget()) children.push_back(widget);
        else if (const QLayout* inner = item->layout()) addLaidOut(inner, children);
    }
}

// The child widgets in the order the widget shows them: a scroll area's content, the
// layout's widgets, then any children placed by hand, in the order they were made.
std::vector<QWidget*> shownOrder(QWidget* widget) {
    std::vector<QWidget*> children;
    if (auto* scroll = qobject_cast<QScrollArea*>(widget)) {
        if (scroll->widget()) children.push_back(scroll->widget());
        return children;
    }
    if (const QLayout* layout = widget->layout()) addLaidOut(layout, children);
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // The children include the widgets the layout already gave; without the search these would
        // be listed twice.
        if (child && std::find(children.begin(), children.end(), child) == children.end()) children.push_back(child);
    }
    return children;
}

void collect(QWidget* widget, std::vector<QWidget*>& stops) {
    if (isTabStop(widget)) stops.push_back(widget);
    // A hidden child ends the walk for its whole subtree.
    for (QWidget* child : shownOrder(widget))
        if (!child->isWindow() && child->isVisible()) collect(child, stops);
}

}  // namespace

std::vector<QWidget*> tabStopsInReadingOrder(QWidget* root) {
    std::vector<QWidget*> stops;
    for (QWidget* child : shownOrder(root))
        if (!child->isWindow() && child->isVisible()) collect(child, stops);
    return stops;
}

namespace {

auto stopHolding(const std::vector<QWidget*>& stops, QWidget* window, QWidget* focus) {
    auto at = stops.end();
    // Climbs from the focus towards the window and takes the nearest stop; the window itself is
    // not tried. The iterator points into the caller's list, which must outlive it.
    for (QWidget* w = focus; w && w != window && at == stops.end(); w = w->parentWidget())
        at = std::find(stops.begin(), stops.end(), w);
    return at;
}

}  // namespace

QWidget* tabStopHolding(QWidget* window, QWidget* focus) {
    const std::vector<QWidget*> stops = tabStopsInReadingOrder(window);
    const auto at = stopHolding(stops, window, focus);
    return at == stops.end() ? nullptr : *at;
}

void focusAndReveal(QWidget* stop, Qt::FocusReason reason) {
    stop->setFocus(reason);
    for (QWidget* w = stop->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) scroll->ensureWidgetVisible(stop);
}

bool focusNextInReadingOrder(QWidget* window, bool next) {
    const std::vector<QWidget*> stops = tabStopsInReadingOrder(window);
    if (stops.empty()) return false;
    const auto at = stopHolding(stops, window, window->focusWidget());
    // A focus outside every stop (a widget that takes only clicks) moves along Qt's own
    // chain, the order the widgets were made in.
    if (at == stops.end()) return false;
    QWidget* target;
    // With stops A, B, C, next from C gives A and previous from A gives C; a single stop leads
    // back to itself.
    if (next) target = std::next(at) == stops.end() ? stops.front() : *std::next(at);
    else target = at == stops.begin() ? stops.back() : *std::prev(at);
    focusAndReveal(target, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

}  // namespace fw
