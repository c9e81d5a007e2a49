#pragma once
// The empty state of a list screen: a large secondary symbol, a headline and a centred
// secondary message, centred in all the space offered.

#include <QString>
#include <QWidget>

class QLabel;

namespace fw {

class ListEmptyState : public QWidget {
    Q_OBJECT
public:
    ListEmptyState(const QString& symbol, QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& message);
    QString title() const;
    QString message() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshSymbol();
    QString symbol_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* message_;
};

}  // namespace fw
