#pragma once
// The Receive screen: a large field for a code or link with "Find", and what the lookup
// shows: a spinner, an orange failure line, or the transfer it found.

#include "model/app_state.h"

#include <QLineEdit>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace fw {

class AppModel;
class SymbolLabel;
class TransferCard;

// The code field: large centred text on a faint rounded fill, framed in the brand colour
// while it has the focus.
class CodeField : public QLineEdit {
    Q_OBJECT
public:
    explicit CodeField(QWidget* parent = nullptr);
    // The frame as drawn now: width and colour.
    double borderWidth() const;
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class ReceiveView : public QWidget {
    Q_OBJECT
public:
    explicit ReceiveView(AppModel& model, QWidget* parent = nullptr);
    ~ReceiveView() override;

    // "Find" is enabled unless the input, trimmed of spaces and tabs (not of line breaks),
    // is empty, or a lookup is loading.
    static bool findEnabled(const QString& input, const LookupState& lookup);
    // "Type the 6-digit code or paste a <host> link."
    static QString hintText();

    // Return in the field and "Find": a lookup of the current input.
    void startLookup();

    CodeField* codeField() const { return field_; }
    QPushButton* findButton() const { return find_; }
    // What the lookup shows now (null when it shows something else).
    QWidget* spinner() const { return spinner_; }
    SymbolLabel* failureLabel() const { return failure_; }
    TransferCard* transferCard() const { return card_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshInput();
    void refreshLookup();
    void refreshFind();

    AppModel& model_;
    CodeField* field_;
    QPushButton* find_;
    QVBoxLayout* result_;
    LookupState shown_;
    bool lookupShown_ = false;
    QWidget* spinner_ = nullptr;
    SymbolLabel* failure_ = nullptr;
    TransferCard* card_ = nullptr;
};

}  // namespace fw
