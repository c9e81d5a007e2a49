#pragma once
// File input by drag and drop: loadFileURLs turns what was dropped or pasted into local
// file URLs delivered once, later, on the main thread; DropZone is the dashed drop card of
// the Send and My devices screens and the tray panel, full or compact, lit while files are
// dragged over it (a full one also while a drag is anywhere over the main window).

#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QMimeData;
class QVariantAnimation;

namespace fw {

class AppModel;

using FileURLsCompletion = std::function<void(QList<QUrl>)>;

// True when the data carries at least one local file URL (a browser's http link does not).
bool hasFileURLs(const QMimeData* data);

// Delivers the local file URLs of the data (in their order; anything else left out) to the
// completion exactly once, on the main thread, after this returns, also when none is left.
// The data is read at once, so it need not outlive the call.
void loadFileURLs(const QMimeData* data, FileURLsCompletion completion);
void loadFileURLs(const QList<QUrl>& urls, FileURLsCompletion completion);

class DropZone : public QWidget {
    Q_OBJECT
public:
    // onDrop gets only non-empty lists.
    DropZone(AppModel& model, const QString& icon, const QString& title, const QString& subtitle, bool compact,
             std::function<void(const QList<QUrl>&)> onDrop, QWidget* parent = nullptr);

    // The action-button slot under the texts (empty unless the owner fills it; add
    // buttons with addAction, which also shows the slot).
    QHBoxLayout* actionsLayout() const { return actions_; }
    void addAction(QWidget* button);

    bool isCompact() const { return compact_; }
    bool isTargeted() const { return targeted_; }
    // targeted, or a drag over the main window while full.
    bool isHighlighted() const;
    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    QString title() const;
    QString subtitle() const;
    QString shownSymbol() const;

signals:
    void highlightChanged(bool highlighted);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setTargeted(bool targeted);
    void refresh();

    AppModel& model_;
    QString icon_;
    bool compact_;
    std::function<void(const QList<QUrl>&)> onDrop_;
    bool targeted_ = false;
    bool lastHighlight_ = false;
    double glow_ = 0;  // 0 → 1, the eased highlight
    QVariantAnimation* animation_;
    QLabel* symbol_;
    QLabel* title_;
    QLabel* subtitle_;
    QHBoxLayout* actions_;
    QWidget* actionsBox_;
};

}  // namespace fw
