#pragma once
// The inset list of the My devices and History screens: a scrolling, rounded panel whose
// rows sit on alternating backgrounds. Rows are plain widgets put into rowsLayout(); the
// stripes follow the rows' order, whatever the rows are.

#include <QScrollArea>

class QVBoxLayout;

namespace fw {

class InsetList : public QScrollArea {
    Q_OBJECT
public:
    explicit InsetList(QWidget* parent = nullptr);

    QVBoxLayout* rowsLayout() const { return rows_; }

private:
    QVBoxLayout* rows_;
};

}  // namespace fw
