/*
 * Offers a list of links through a drop-down menu: copied as text, put into a mail, or shown as a
 * QR code. The menu is rebuilt at construction, after setItems() and each time it is about to
 * open, and its actions read items_ when triggered. Copying and mailing take all the links, one
 * per line, while the QR code holds the first alone.
 */
#include "views/share_button.h"

#include "model/app_model.h"
#include "views/icons.h"
#include "views/qr_code_view.h"
#include "views/style/view_style.h"

#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace fw {

namespace {

QString joinedLinks(const QList<QUrl>& items) {
    QStringList links;
    for (const QUrl& url : items) links << url.toString(QUrl::FullyEncoded);
    return links.join(QLatin1Char('\n'));
}

}  // namespace

ShareButton::ShareButton(AppModel& model, QList<QUrl> items, const QString& title, QWidget* parent)
    : QPushButton(title, parent), model_(model), items_(std::move(items)) {
    setIcon(primarySymbolIcon(QStringLiteral("square.and.arrow.up")));  // before the title
    setAutoDefault(false);
    menu_ = new QMenu(this);
    setMenu(menu_);
    // menu_ has to exist before rebuildMenu() runs; the direct call below gives shareMenu() its
    // entries before the first opening.
    connect(menu_, &QMenu::aboutToShow, this, &ShareButton::rebuildMenu);
    rebuildMenu();
}

void ShareButton::setItems(QList<QUrl> items) {
    items_ = std::move(items);
    rebuildMenu();
}

QUrl ShareButton::emailURL(const QList<QUrl>& items) {
    QUrl mail(QStringLiteral("mailto:"));
    QUrlQuery query;
    // Encoded before it is added, since QUrlQuery expects encoded values: "&" becomes %26 and
    // can't end the body early, and the line break between links becomes %0A. StrictMode below
    // then takes the query as already encoded.
    query.addQueryItem(QStringLiteral("body"), QString::fromUtf8(QUrl::toPercentEncoding(joinedLinks(items))));
    mail.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return mail;
}

void ShareButton::rebuildMenu() {
    // Clearing deletes the old actions, which the menu owns, and their connections with them, so a
    // rebuild never doubles a click.
    menu_->clear();
    const bool any = !items_.isEmpty();
    QAction* copy = menu_->addAction(primarySymbolIcon(QStringLiteral("link")), QStringLiteral("Copy Link"));
    QAction* email = menu_->addAction(QStringLiteral("Email Link…"));
    QAction* qr = menu_->addAction(primarySymbolIcon(QStringLiteral("qrcode")), QStringLiteral("Show QR Code"));
    for (QAction* action : {copy, email, qr}) action->setEnabled(any);
    connect(copy, &QAction::triggered, this, [this] { model_.platform().clipboard->copyText(joinedLinks(items_)); });
    // A mailto: link only: the mail program is the system's, the link rides in the body.
    connect(email, &QAction::triggered, this, [this] { QDesktopServices::openUrl(emailURL(items_)); });
    connect(qr, &QAction::triggered, this, &ShareButton::showQRCode);
}

void ShareButton::showQRCode() {
    // first() needs a non-empty list.
    if (items_.isEmpty()) return;
    auto* popup = new QDialog(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(popup);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    const QString link = items_.first().toString(QUrl::FullyEncoded);
    column->addWidget(new QRCodeView(link, 180, popup), 0, Qt::AlignCenter);
    auto* caption = makeLabel(QStringLiteral("Scan to download"), TextStyle::caption, popup);
    setSecondary(caption);
    column->addWidget(caption, 0, Qt::AlignCenter);
    // The size must be settled before the move, which uses the width to centre the popup under the
    // button: 100 wide against 220 gives an offset of -60.
    popup->adjustSize();
    popup->move(mapToGlobal(QPoint((width() - popup->width()) / 2, height())));
    popup->show();
}

}  // namespace fw
