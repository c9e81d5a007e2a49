#pragma once
// The padded, rounded container of results, running sends, the staging panel and found
// transfers: content top to bottom, 12 apart, 18 inside the edge, as wide as offered, on
// the primary colour at 4 % with a 1 px border at 8 %, corner radius 18.

#include <QFrame>

class QVBoxLayout;

namespace fw {

class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr);

    // The content's layout (spacing 12, leading alignment).
    QVBoxLayout* contentLayout() const { return layout_; }
    void addWidget(QWidget* widget);
    void addLayout(QLayout* layout);

    static constexpr int kPadding = 18;
    static constexpr int kSpacing = 12;
    static constexpr int kRadius = 18;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* layout_;
};

}  // namespace fw
