/*
 * Lays out a centred column of icon, name, three secondary lines and a row of links, held at the
 * top by the stretch at its end. The constructor does all the building; afterwards the model is
 * needed when a link is clicked, to open its address through the platform's URL opener. texts()
 * and link() keep no lists but search the child widgets, so they answer from what was built.
 */
#include "screens/settings/about_settings.h"

#include "model/app_model.h"
#include "service/site_links.h"
#include "views/style/brand.h"
#include "views/icons.h"
#include "views/style/view_style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QUrl>
#include <QVBoxLayout>

namespace fw {

namespace {

// The running application's icon: the one the shell gave the application, else the
// installed theme icon, else the brand symbol (in the shade that reads on the palette).
QIcon applicationIcon(const QPalette& palette) {
    // fromTheme gives a null icon when the theme has none of that name, which lets the last
    // fallback run; the palette matters to that one alone.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) icon = QIcon::fromTheme(QStringLiteral("com.quorvex.ferrywell.desktop"));
    if (icon.isNull()) icon = tintedSymbolIcon(QStringLiteral("paperplane.circle.fill"), brandSymbolColor(palette));
    return icon;
}

// A link to the site: its title in the brand colour, underlined under the pointer, exactly
// as wide as the title (a push or tool button adds the platform's margins, which would
// leave short links far apart), with the focus frame for the keyboard.
class LinkButton : public QAbstractButton {
public:
    LinkButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        // Hover makes Qt repaint the button as the pointer enters and leaves; without it the
        // underline chosen in paintEvent could go stale.
        setAttribute(Qt::WA_Hover);
        setAccessibleName(title);
    }
    // Room on both sides keeps the focus frame off the letters: a title 40 wide and 16 high asks
    // for 44 by 20.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 2 * kFocusRoom, metrics.height() + 2 * kFocusRoom};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QFont shown = font();
        shown.setUnderline(underMouse() || isDown());
        painter.setFont(shown);
        painter.setPen(readableTextColor(TextRole::brand, palette()));
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }

private:
    static constexpr int kFocusRoom = 2;
};

QLabel* centred(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

AboutSettings::AboutSettings(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 24, 24, 24);
    root->setSpacing(12);

    auto* icon = new QLabel(this);
    icon->setObjectName("appIcon");
    icon->setAlignment(Qt::AlignCenter);
    followPalette(icon, "fwSymbol", [](QWidget* w) {
        // The size is in logical pixels: at a device pixel ratio of 2 the pixmap asked for is 192
        // pixels a side.
        static_cast<QLabel*>(w)->setPixmap(
            applicationIcon(QApplication::palette(w)).pixmap(QSize(96, 96), w->devicePixelRatioF()));
    });
    root->addWidget(icon);

    auto* name = centred("Ferrywell", this);
    setTextStyle(name, TextStyle::title, QFont::DemiBold);
    root->addWidget(name);
    for (const QString& text : {QString("Version " + appVersion()), QString("Free, fast file transfer."),
                                QString("Ferrywell is made by Quorvex LLC.")}) {
        QLabel* line = centred(text, this);
        setSecondary(line);
        root->addWidget(line);
    }

    auto* links = new QHBoxLayout;
    links->setSpacing(16);
    links->addStretch(1);
    const QList<std::pair<QString, QString>> destinations{
        {QUrl(siteBaseURL()).host(), siteBaseURL()}, {"Terms", termsURL()}, {"Privacy", privacyURL()}};
    for (const auto& [title, url] : destinations) {
        auto* link = new LinkButton(title, this);
        link->setToolTip(url);
        // The address is captured by value: the list it comes from ends with the constructor, the
        // connection lives on.
        connect(link, &QAbstractButton::clicked, this, [this, url] { model_.platform().urlOpener->open(url); });
        links->addWidget(link);
    }
    links->addStretch(1);
    root->addLayout(links);
    root->addStretch(1);
}

QStringList AboutSettings::texts() const {
    QStringList texts;
    // The icon's label holds a pixmap and no text, so it is left out; the links are buttons and
    // are not listed either.
    for (QLabel* label : findChildren<QLabel*>())
        if (!label->text().isEmpty()) texts << label->text();
    return texts;
}

// Matches the exact title, case included; the site's own link goes by its host name. Null when
// nothing matches.
QAbstractButton* AboutSettings::link(const QString& title) const {
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        if (button->text() == title) return button;
    return nullptr;
}

}  // namespace fw
