#pragma once
// A finished send: status, name, size and expiry, the code in large type, the link,
// "Copy link" (Ctrl+Shift+C), "Copy code", "Share…", "Open", the QR code of the link, and,
// when the owner gives an action, the hint for receivers with "Send More". Narrower than
// the details, the buttons and the QR code side by side, it puts the QR code under the
// details, and then the buttons into two rows: every part stays whole at any width.

#include "model/history_entry.h"
#include "views/card.h"

#include <chrono>
#include <functional>
#include <optional>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QPushButton;
class QShortcut;

namespace fw {

class AppModel;
class ShareButton;
class QRCodeView;
class SymbolLabel;

class ResultCard : public Card {
    Q_OBJECT
public:
    // How long a copy button shows "Copied".
    static constexpr std::chrono::milliseconds kCopiedDuration{1500};

    ResultCard(AppModel& model, const HistoryEntry& entry, std::function<void()> onDone = {},
               QWidget* parent = nullptr);

    const HistoryEntry& entry() const { return entry_; }
    // Puts text on the clipboard and marks key ("link" or "code") copied for 1.5 s; the
    // reset clears the mark only while it still holds the same key.
    void copy(const QString& text, const QString& key);
    const std::optional<QString>& copied() const { return copied_; }

    // The control the keyboard starts on: "Copy link", which tells a screen reader what
    // was sent, its code and its link as well.
    QWidget* firstControl() const;
    QPushButton* copyLinkButton() const { return copyLink_; }
    QPushButton* copyCodeButton() const { return copyCode_; }
    ShareButton* shareButton() const { return share_; }
    QPushButton* openButton() const { return open_; }
    QPushButton* sendMoreButton() const { return sendMore_; }  // null without onDone
    QString statusText() const;
    QString detailsText() const;
    QString codeText() const;

    QSize minimumSizeHint() const override;
    bool showsQRCodeBelow() const;
    bool showsButtonsInTwoRows() const { return buttonsInTwoRows_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int kColumnSpacing = 24;
    static constexpr int kButtonSpacing = 8;

    void refreshButtons();
    void arrangeButtons(bool twoRows);
    int buttonRowWidth(bool twoRows) const;
    int qrColumnWidth() const;
    int horizontalPadding() const;

    AppModel& model_;
    HistoryEntry entry_;
    std::function<void()> onDone_;
    std::optional<QString> copied_;
    SymbolLabel* status_;
    QLabel* details_;
    QLabel* code_;
    QPushButton* copyLink_;
    QPushButton* copyCode_;
    ShareButton* share_;
    QPushButton* open_;
    QPushButton* sendMore_ = nullptr;
    QRCodeView* qr_;
    QLabel* scan_;
    QBoxLayout* top_;
    QGridLayout* buttons_;
    bool buttonsInTwoRows_ = false;
};

}  // namespace fw
