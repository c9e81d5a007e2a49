#pragma once
// A label that shortens its text to fit, in the middle or at the end, and shows the whole
// text as its tooltip when shortened. One line by default; with more lines allowed it
// wraps (at word boundaries, else anywhere, so a long name without spaces wraps too) and
// shortens only what does not fit in those lines. A line of our words around one name from
// outside shortens the name alone, kept isolated so that a right-to-left name neither turns
// the line around nor takes a number into itself. The whole text is the accessible name.
//
// The text starts where the interface's reading starts (the left in a left-to-right
// interface), whatever its own direction: Qt would otherwise align a Hebrew or Arabic name
// against the right edge of its cell while Latin names sit on the left.

#include "text/isolated_text.h"

#include <QLabel>

#include <optional>

namespace fw {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, Qt::TextElideMode mode = Qt::ElideMiddle, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    // Our words around a name ("12 files · 3 MB · sent as <name>"): when the line is too
    // narrow only the name is shortened (in the middle, on whole characters), so that the
    // words and numbers around it stay whole. With more lines allowed it wraps between
    // words first. Only when even "…" for the name leaves it too long do whole words go
    // from its end.
    void setFullText(const LineAroundName& line);
    const QString& fullText() const { return full_; }
    void setElideMode(Qt::TextElideMode mode);
    // At most this many lines (1, the default, keeps the text on one line).
    void setMaximumLines(int lines);
    int maximumLines() const { return maxLines_; }
    // The text as shown at a width (shortened when it does not fit).
    QString shownText(int width) const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void takeText(const QString& text);
    void relayout();
    void alignToInterfaceDirection();
    int wrappedHeight(const QString& text, int width, int* lines = nullptr) const;
    QString withNameCutToFit(int width) const;
    bool fitsAtWords(const QString& text, int width) const;
    QString full_;
    std::optional<LineAroundName> line_;  // none: the whole text may be shortened
    Qt::TextElideMode mode_;
    int maxLines_ = 1;
};

}  // namespace fw
