/*
 * Builds the About dialog and supplies the application's icon. The static lines() makes the texts
 * as a plain list; the constructor keeps that list in lines_ and fills the labels from it, so
 * shownLines() returns the same texts the labels were given.
 */
#include "shell/about_panel.h"

#include "service/base_url.h"
#include "service/site_links.h"
#include "views/style/view_style.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Stands outside namespace fw because Q_INIT_RESOURCE declares the resource's set-up function,
// which lives at global scope.
static void initShellResources() { Q_INIT_RESOURCE(shell); }

namespace fw {

QIcon applicationIcon() {
    // The ":/" fallback path below resolves only once the resource is registered; repeating the
    // call is harmless.
    initShellResources();
    return QIcon::fromTheme(QStringLiteral("com.quorvex.ferrywell.desktop"),
                            QIcon(QStringLiteral(":/shell/com.quorvex.ferrywell.desktop.svg")));
}

// The order is fixed: the constructor picks the entries by index, 0 to 3, and styles each
// differently.
QStringList AboutPanel::lines(const QString& version, const QString& serviceHost) {
    return {QStringLiteral("Ferrywell"), QStringLiteral("Version ") + version,
            QStringLiteral("Ferrywell is made by Quorvex LLC."), serviceHost};
}

AboutPanel::AboutPanel(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Ferrywell"));
    lines_ = lines(appVersion(), serviceHost());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 20);
    layout->setSpacing(6);
    auto* icon = new QLabel(this);
    // The size is in logical pixels: at a device pixel ratio of 2 the icon is asked for at 192 by
    // 192.
    icon->setPixmap(applicationIcon().pixmap(QSize(96, 96), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    layout->addSpacing(6);

    auto* name = makeLabel(lines_[0], TextStyle::title2, this);
    name->setFont(styleFont(TextStyle::title2, QFont::Bold));
    auto* version = makeLabel(lines_[1], TextStyle::caption, this);
    setSecondary(version);
    auto* credit = makeLabel(lines_[2], TextStyle::caption, this);
    auto* host = makeLabel(lines_[3], TextStyle::caption, this);
    setSecondary(host);
    for (QLabel* label : {name, version, credit, host}) {
        label->setAlignment(Qt::AlignCenter);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
        if (label == version) layout->addSpacing(8);
    }

    layout->addSpacing(10);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setCenterButtons(true);
    // A Close button has the reject role, so pressing it emits rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(300);
}

}  // namespace fw
