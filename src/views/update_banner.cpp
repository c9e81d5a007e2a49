/*
 * Builds a tinted strip that offers a newer version and keeps it in step with the offer it holds.
 * The constructor lays out symbol, texts and buttons, then hands the offer to setInfo, which fills
 * the labels; a later offer goes through the same method. Both buttons act through the model: one
 * opens the link that downloadLink picks, the other dismisses the update.
 */
#include "views/update_banner.h"

#include "model/app_model.h"
#include "service/site_links.h"
#include "views/style/brand.h"
#include "views/elided_label.h"
#include "views/icons.h"
#include "views/style/view_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace fw {

QString UpdateBanner::downloadLink(const UpdateInfo& info) {
    // A missing link becomes an empty string, which QUrl reports as invalid, so it takes the
    // fallback too.
    const QUrl url(info.mac.value_or(QString()), QUrl::StrictMode);
    // Only a web link is opened from the manifest; anything else (a file: or app link, a
    // text that is no URL at all) falls back to the newest build on the site.
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")))
        return *info.mac;
    return latestDownloadURL();
}

UpdateBanner::UpdateBanner(AppModel& model, const UpdateInfo& info, QWidget* parent)
    : QWidget(parent), model_(model), info_(info) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(10);

    auto* symbol = new QLabel(this);
    const int size = QFontMetrics(styleFont(TextStyle::title3)).height();
    setBrandSymbolPixmap(symbol, QStringLiteral("arrow.down.app.fill"), size);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    title_ = makeLabel({}, TextStyle::callout, this);
    title_->setFont(styleFont(TextStyle::callout, QFont::DemiBold));
    notes_ = new ElidedLabel({}, Qt::ElideRight, this);
    notes_->setFont(styleFont(TextStyle::caption));
    setSecondary(notes_);
    texts->addWidget(title_);
    texts->addWidget(notes_);

    download_ = new QPushButton(QStringLiteral("Download"), this);
    download_->setAutoDefault(false);
    // The link is worked out at the click from info_, so after a setInfo the button opens the
    // newer offer's link.
    connect(download_, &QPushButton::clicked, this,
            [this] { model_.platform().urlOpener->open(downloadLink(info_)); });
    close_ = new QToolButton(this);
    makeIconButton(close_, QStringLiteral("xmark"), QStringLiteral("Dismiss"), 12);
    connect(close_, &QToolButton::clicked, this, [this] { model_.dismissUpdate(); });

    row->addWidget(symbol, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(download_, 0, Qt::AlignVCenter);
    row->addWidget(close_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    // Comes last because setInfo writes to title_ and notes_, which must exist by then.
    setInfo(info);
}

void UpdateBanner::setInfo(const UpdateInfo& info) {
    info_ = info;
    title_->setText(QStringLiteral("Ferrywell ") + info.version + QStringLiteral(" is available"));
    const QString notes = info.notes.value_or(QString());
    notes_->setFullText(notes);
    // Empty notes are hidden, so the title stands alone without a blank line under it.
    notes_->setVisible(!notes.isEmpty());
}

QString UpdateBanner::titleText() const { return title_->text(); }
// Asks isHidden rather than isVisible, so the answer holds even while the window is not on screen.
bool UpdateBanner::notesShown() const { return !notes_->isHidden(); }

void UpdateBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor fill = brandGreen();
    fill.setAlphaF(static_cast<float>(kBrandTint));
    painter.fillRect(rect(), fill);
}

}  // namespace fw
