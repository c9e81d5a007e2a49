#pragma once
// The model's one-line notice above the selected screen, with a cross that clears it.

#include <QWidget>

class QLabel;
class QToolButton;

namespace fw {

class AppModel;

class NoticeBanner : public QWidget {
    Q_OBJECT
public:
    NoticeBanner(AppModel& model, const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    QToolButton* closeButton() const { return close_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& model_;
    QLabel* text_;
    QToolButton* close_;
};

}  // namespace fw
