#pragma once
// The pages of a screen's content (a list, its empty state, the sign-in prompt), one shown
// at a time. Unlike QStackedWidget, which measures itself by its every page, the hidden
// pages take no part in the layout: the wrapped text of a hidden empty state or prompt
// was otherwise laid out again on every layout pass of the screen, also of a long list.

#include <QVBoxLayout>
#include <QWidget>

namespace fw {

class PageStack : public QWidget {
public:
    explicit PageStack(QWidget* parent = nullptr) : QWidget(parent), pages_(new QVBoxLayout(this)) {
        pages_->setContentsMargins(0, 0, 0, 0);
        pages_->setSpacing(0);
    }

    // The first page added is shown first.
    void addWidget(QWidget* page) {
        if (page->parentWidget() != this) page->setParent(this);
        page->setVisible(current_ == nullptr);
        pages_->addWidget(page, 1);
        if (!current_) current_ = page;
    }
    void setCurrentWidget(QWidget* page) {
        if (page == current_) return;
        // The new page first, so that the focus, when the old one had it, stays in the screen.
        page->show();
        if (current_) current_->hide();
        current_ = page;
    }
    QWidget* currentWidget() const { return current_; }

private:
    QVBoxLayout* pages_;
    QWidget* current_ = nullptr;
};

}  // namespace fw
