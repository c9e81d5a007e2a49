#pragma once
// The options of the next send from the main window: expiry, download limit, password,
// title, message and "Send to my devices". Every control writes its field of the model's
// options as it changes; the form keeps nothing of its own.

#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace fw {

class AppModel;
struct SendOptions;

class OptionsForm : public QWidget {
    Q_OBJECT
public:
    explicit OptionsForm(AppModel& model, QWidget* parent = nullptr);

    // The download limits offered, 0 meaning none.
    static constexpr std::array<int64_t, 6> downloadLimitChoices{0, 1, 5, 10, 50, 100};
    // "Unlimited", "1 download", "N downloads".
    static QString downloadLimitText(int64_t limit);

    // The toggle's caption while signed in and signed out.
    static QString toSelfCaptionText(bool signedIn);

    QComboBox* expiryPicker() const { return expiry_; }
    QComboBox* downloadLimitPicker() const { return downloadLimit_; }
    QLineEdit* passwordField() const { return password_; }
    QLineEdit* titleField() const { return title_; }
    QPlainTextEdit* messageField() const { return message_; }
    QCheckBox* toSelfToggle() const { return toSelf_; }
    QLabel* toSelfCaption() const { return caption_; }
    // The message field's height, in lines of text (2 to 4).
    int messageLines() const { return messageLines_; }

    static constexpr int kMinMessageLines = 2;
    static constexpr int kMaxMessageLines = 4;

private:
    void write(void (*change)(SendOptions&, const QVariant&), const QVariant& value);
    void refresh();
    void refillExpiries();
    void showExpiry();
    void showDownloadLimit();
    void fitMessageHeight();

    AppModel& model_;
    QComboBox* expiry_;
    QComboBox* downloadLimit_;
    QLineEdit* password_;
    QLineEdit* title_;
    QPlainTextEdit* message_;
    QCheckBox* toSelf_;
    QLabel* caption_;
    std::vector<int64_t> expiryChoices_;
    int messageLines_ = kMinMessageLines;
};

}  // namespace fw
