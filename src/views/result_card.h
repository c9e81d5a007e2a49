#pragma once
// A finished send: status, name, size and expiry, the code in large type, the link,
// "Copy link" (Ctrl+Shift+C), "Copy code", "Share…", "Open", the QR code of the link, and,
// when the owner gives an action, the hint for receivers with "Send More".

#include "model/history_entry.h"
#include "views/card.h"

#include <chrono>
#include <functional>
#include <optional>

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

    QPushButton* copyLinkButton() const { return copyLink_; }
    QPushButton* copyCodeButton() const { return copyCode_; }
    ShareButton* shareButton() const { return share_; }
    QPushButton* openButton() const { return open_; }
    QPushButton* sendMoreButton() const { return sendMore_; }  // null without onDone
    QString statusText() const;
    QString detailsText() const;
    QString codeText() const;

private:
    void refreshButtons();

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
};

}  // namespace fw
