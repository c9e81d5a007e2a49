#pragma once
// A symbol followed by a text (the views' "label": a status line, a failure line). The
// symbol is drawn in the text's colour.

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace fw {

enum class TextStyle;
enum class TextRole;

class SymbolLabel : public QWidget {
    Q_OBJECT
public:
    SymbolLabel(const QString& symbol, const QString& text, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    void setText(const QString& text);
    QString text() const;
    QString symbol() const { return symbol_; }
    void setColor(std::optional<TextRole> role);  // none: the palette's text colour
    void setSecondary(bool secondary);            // the dimmed text colour
    void setTextStyle(TextStyle style, std::optional<int> weight = std::nullopt);
    // One line (the default), or wrapped onto several.
    void setSingleLine(bool single);
    void setSelectable(bool selectable);
    // Symbol and text centred as one piece in a wider row (a centred stack's label).
    void setCentred(bool centred);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    QLabel* icon_;
    QLabel* text_;
    QString symbol_;
    std::optional<TextRole> role_;
    bool secondary_ = false;
};

}  // namespace fw
