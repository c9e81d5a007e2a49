/*
 * Walks the widget tree below a root and reports the texts and buttons a user would find there.
 * Both listing functions and the button search take findChildren's order and drop what shown()
 * rejects, so a button that is listed can also be found.
 */
#include "views/view_inspect.h"

#include "views/elided_label.h"
#include "views/symbol_label.h"

#include <QAbstractButton>
#include <QLabel>

namespace fw {

namespace {

// Hidden widgets count as not shown even when their window is not on screen (tests).
bool shown(const QWidget* widget, const QWidget* root) {
    // Climbs from the widget to just below root: one hidden ancestor hides it, while root's own
    // state is not asked.
    for (const QWidget* w = widget; w && w != root; w = w->parentWidget())
        if (w->isHidden()) return false;
    return true;
}

QString buttonTitle(const QAbstractButton* button) {
    return button->text().isEmpty() ? button->toolTip() : button->text();
}

}  // namespace

QStringList shownTexts(const QWidget* root) {
    QStringList texts;
    for (const QWidget* child : root->findChildren<QWidget*>()) {
        if (!shown(child, root)) continue;
        // Reports the full text, not the shortened one that fits the current width.
        if (auto* elided = qobject_cast<const ElidedLabel*>(child)) {
            if (!elided->fullText().isEmpty()) texts << elided->fullText();
        } else if (auto* label = qobject_cast<const QLabel*>(child)) {
            // A symbol label's text is read through the symbol label itself.
            if (qobject_cast<const SymbolLabel*>(label->parentWidget())) continue;
            if (!label->text().isEmpty()) texts << label->text();
        } else if (auto* symbol = qobject_cast<const SymbolLabel*>(child)) {
            if (!symbol->text().isEmpty()) texts << symbol->text();
        }
    }
    return texts;
}

QStringList shownButtonTitles(const QWidget* root) {
    QStringList titles;
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (shown(button, root)) titles << buttonTitle(button);
    return titles;
}

QAbstractButton* findShownButton(const QWidget* root, const QString& titleOrTooltip) {
    // The first match wins when several buttons share a title; with no match the result is null.
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (shown(button, root) && (button->text() == titleOrTooltip || button->toolTip() == titleOrTooltip))
            return button;
    return nullptr;
}

}  // namespace fw
