#pragma once
// One line of our own words around one name from outside ("12 files · 3 MB · sent as
// <name>"): when the line does not fit, the name alone is shortened in the middle, on
// whole characters, so the numbers and words around it stay whole. The name is isolated
// from them, so that a right-to-left name neither turns the line around nor takes a
// number into itself. Only when even "…" for the name leaves too long a line is its end
// cut. The whole line is the accessible name, and the tooltip once shortened.

#include <QLabel>

namespace fw {

class NameCutLabel : public QLabel {
    Q_OBJECT
public:
    explicit NameCutLabel(QWidget* parent = nullptr);

    // The words before the name, the name (none: no isolate) and the words after it.
    void setParts(const QString& before, const QString& name, const QString& after);
    const QString& fullText() const { return full_; }
    // The line as shown at a width.
    QString shownText(int width) const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString joined(const QString& name) const;
    void alignToInterfaceDirection();
    void relayout();

    QString before_, name_, after_, full_;
};

}  // namespace fw
