/*
 * Collects texts from a widget and all its descendants into two lists, drawn and told. shownTexts
 * asks every widget for the texts any widget can have, then tries it against the known widget
 * types for those that only they have, and finally hands its actions to addActions, which descends
 * into submenus. The same text can turn up more than once, so the lists suit questions about
 * presence or wording, not about counts.
 */
#include "support/widgets/shown_texts.h"

#include "views/elided_label.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextDocument>

namespace fw::test {

namespace {

// A label that takes its text as markup draws the markup's text, not the text itself.
QString asDrawn(const QLabel& label) {
    const QString text = label.text();
    const Qt::TextFormat format = label.textFormat();
    // Under AutoText, "<b>Send</b>" looks like markup and comes back as "Send"; under PlainText
    // the tags are drawn, so they are kept.
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text))) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

void addActions(const QList<QAction*>& actions, ShownTexts& texts) {
    for (const QAction* action : actions) {
        // Mnemonics stay in text() ("&Open") while iconText() by default drops them, so both
        // spellings can be listed.
        texts.drawn << action->text() << action->iconText();
        // An action without a tooltip of its own returns one made from its text, so told can
        // repeat what is in drawn.
        texts.told << action->toolTip() << action->statusTip() << action->whatsThis();
        // A submenu need not be a child of the root widget, in which case the widget walk alone
        // would miss it.
        if (const QMenu* menu = action->menu()) addActions(menu->actions(), texts);
    }
}

}  // namespace

ShownTexts shownTexts(const QWidget& root) {
    ShownTexts texts;
    // findChildren leaves out the widget it is called on, so the root is put in by hand.
    QList<const QWidget*> widgets{&root};
    for (const QWidget* child : root.findChildren<QWidget*>()) widgets << child;
    for (const QWidget* widget : widgets) {
        texts.told << widget->toolTip() << widget->accessibleName() << widget->accessibleDescription()
                   << widget->windowTitle() << widget->statusTip() << widget->whatsThis();
        // These are separate checks, not an else chain: a widget that matches several types adds
        // its text for each.
        if (auto* elided = qobject_cast<const ElidedLabel*>(widget)) texts.drawn << elided->fullText();
        if (auto* label = qobject_cast<const QLabel*>(widget)) texts.drawn << asDrawn(*label);
        if (auto* button = qobject_cast<const QAbstractButton*>(widget)) texts.drawn << button->text();
        // Only the placeholder is read; what has been typed into the field is not collected.
        if (auto* line = qobject_cast<const QLineEdit*>(widget)) texts.drawn << line->placeholderText();
        if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) texts.drawn << plain->placeholderText();
        if (auto* box = qobject_cast<const QGroupBox*>(widget)) texts.drawn << box->title();
        if (auto* combo = qobject_cast<const QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i) texts.drawn << combo->itemText(i);
        if (auto* tabs = qobject_cast<const QTabWidget*>(widget))
            for (int i = 0; i < tabs->count(); ++i) {
                texts.drawn << tabs->tabText(i);
                texts.told << tabs->tabToolTip(i);
            }
        if (auto* list = qobject_cast<const QListWidget*>(widget))
            for (int i = 0; i < list->count(); ++i) {
                texts.drawn << list->item(i)->text();
                texts.told << list->item(i)->toolTip();
            }
        addActions(widget->actions(), texts);
    }
    // A null QString compares equal to an empty one, so this removes both kinds.
    texts.drawn.removeAll(QString());
    texts.told.removeAll(QString());
    return texts;
}

}  // namespace fw::test
