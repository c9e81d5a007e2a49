// Every text reads at 4.5:1 (large text at 3:1) and every symbol at 3:1 against what it is
// drawn on, in the assembled windows: measured on the rendered pixels of every shown label,
// button, tab and sidebar row (the glyph's core against the area's commonest colour), in
// each appearance a start can find saved, and under "System" over a dark platform palette
// too. (The same cases run once more with the platform's palette made dark by a real
// platform theme: see this folder's CMakeLists.txt.)

#include "screens/receive/receive_view.h"
#include "screens/send/send_view.h"
#include "screens/settings/settings_view.h"
#include "screens/receive/transfer_card.h"
#include "support/contrast.h"
#include "shell/tray/tray_panel.h"
#include "views/result_card.h"
#include "views/send_job_view.h"
#include "views/style/theme.h"
#include "dark_platform_palette.h"
#include "whole_window_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fw::test {
namespace {

struct Reading {
    std::string what;
    QColor ink, surface;
    double needed;
    double ratio() const { return contrastRatio(ink, surface); }
};

// Text this large (or this large and bold) needs 3:1 only.
bool isLarge(const QWidget* widget) {
    const QFontInfo info(widget->font());
    return info.pixelSize() >= 24 || (info.pixelSize() >= 19 && info.bold());
}

// How a part of a widget is read: on its commonest colour, or, for a control whose face
// shades from top to bottom (buttons, tabs, pickers), on the row of that face where the
// ink reads worst.
enum class Face { plain, shaded };

// What a part of a widget shows, as the user sees it in its window: the ink that stands out
// most from the area's commonest colour, and the surface it is read on.
Reading read(const QWidget* widget, const QRect& part, const std::string& what, double needed,
             Face face = Face::plain) {
    const QRect shown = part.intersected(widget->visibleRegion().boundingRect());
    const QRect inWindow(widget->mapTo(widget->window(), shown.topLeft()), shown.size());
    const QImage picture = widget->window()->grab(inWindow).toImage().convertToFormat(QImage::Format_RGB32);
    QColor surface = dominantColor(picture);
    QColor ink = strongestAgainst(picture, surface);
    if (face == Face::shaded) {
        // Inside its edge, row by row: each row of a shaded face has a colour of its own,
        // which the title's white outnumbers over the whole face.
        const QRect inside = picture.rect().adjusted(3, 3, -3, -3);
        std::vector<QColor> rows;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            rows.push_back(dominantColor(picture, QRect(inside.left(), y, inside.width(), 1)));
        if (!rows.empty()) {
            surface = rows[rows.size() / 2];
            ink = strongestAgainst(picture, surface, inside);
            for (const QColor& row : rows)
                if (contrastRatio(row, ink) >= 1.5 && contrastRatio(row, ink) < contrastRatio(surface, ink)) surface = row;
        }
    }
    Reading reading{what, ink, surface, needed};
    if (qEnvironmentVariableIsSet("FERRYWELL_SCREENSHOT_DIR") && reading.ratio() < needed) {
        static int shot = 0;
        picture.save(qEnvironmentVariable("FERRYWELL_SCREENSHOT_DIR") + QStringLiteral("/unreadable-%1.png").arg(++shot));
    }
    return reading;
}

// Whether a picture is drawn in one colour, as our symbols are (the icon theme's pictures
// of files and folders are the theme's own, in many colours).
bool isOneColour(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    std::optional<QRgb> colour;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) < 255) continue;
            if (colour && std::abs(qRed(pixel) - qRed(*colour)) + std::abs(qGreen(pixel) - qGreen(*colour)) +
                                  std::abs(qBlue(pixel) - qBlue(*colour)) > 12)
                return false;
            colour = pixel;
        }
    return true;
}

// Where a widget is, for a message: the classes it lies in.
std::string placeOf(const QWidget* widget) {
    for (const QObject* up = widget->parent(); up; up = up->parent()) {
        const std::string name = up->metaObject()->className();
        if (name.rfind("fw::", 0) == 0) return " in " + name.substr(4);
    }
    return {};
}

std::string quoted(const QString& text) { return "“" + text.left(40).toStdString() + "”"; }

// Every text and symbol the window shows, each read where it is drawn. Disabled controls
// are left out: they need not read. Under the platform's palette its own colours are its
// own: a field's placeholder is left out there.
std::vector<Reading> readingsOf(const QWidget* window, bool platformPalette) {
    std::vector<Reading> readings;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() != window || !widget->isVisible() || !widget->isEnabled() ||
            widget->visibleRegion().isEmpty())
            continue;
        const double text = isLarge(widget) ? 3.0 : 4.5;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (!label->pixmap().isNull() && isOneColour(label->pixmap()))
                readings.push_back(read(label, label->rect(), "the symbol of a label" + placeOf(label), 3.0));
            else if (!label->text().trimmed().isEmpty())
                readings.push_back(read(label, label->rect(), quoted(label->text()), text));
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            if (!button->text().isEmpty())
                readings.push_back(read(button, button->rect(), quoted(button->text()), text,
                                        qobject_cast<const QPushButton*>(button) ? Face::shaded : Face::plain));
            else if (!button->icon().isNull())
                readings.push_back(read(button, button->rect(), "the symbol of " + quoted(button->toolTip()), 3.0));
        } else if (const auto* bar = qobject_cast<const QTabBar*>(widget)) {
            for (int i = 0; i < bar->count(); ++i)
                readings.push_back(read(bar, bar->tabRect(i), "the tab " + quoted(bar->tabText(i)), 4.5, Face::shaded));
        } else if (const auto* list = qobject_cast<const QListWidget*>(widget)) {
            for (int i = 0; i < list->count(); ++i) {
                const QListWidgetItem* item = list->item(i);
                const QRect row = list->visualItemRect(item).translated(list->viewport()->pos());
                const std::string state = item->isSelected() ? " (selected)" : "";
                // The row's title, and its symbol alone (the part before the title).
                readings.push_back(read(list, row, "the row " + quoted(item->text()) + state, 4.5));
                const int symbolEnd = row.left() + list->iconSize().width() + 12;
                readings.push_back(read(list, QRect(QPoint(row.left(), row.top()), QPoint(symbolEnd, row.bottom())),
                                        "the symbol of the row " + quoted(item->text()) + state, 3.0));
            }
        } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            readings.push_back(read(combo, combo->rect(), quoted(combo->currentText()), 4.5, Face::shaded));
        } else if (const auto* field = qobject_cast<const QLineEdit*>(widget)) {
            // (The placeholder's colour is ours only in our own palettes: platformPalette.)
            const bool placeholder = field->text().isEmpty();
            const QString shown = placeholder ? field->placeholderText() : field->text();
            if (!shown.isEmpty() && !(placeholder && platformPalette))
                readings.push_back(read(field, field->rect(), quoted(shown), 4.5));
        }
    }
    return readings;
}

struct Case {
    const char* theme;
    bool darkPlatform;  // the platform's palette made dark while the window shows
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.theme) + (info.param.darkPlatform ? "OverADarkPlatformPalette" : "");
}

class ReadableOnEveryPaletteTest : public WholeWindowFixture, public ::testing::WithParamInterface<Case> {
protected:
    void TearDown() override {
        QGuiApplication::setPalette(QPalette());
        WholeWindowFixture::TearDown();
    }

    // A send that has finished, shown as the Send screen's result card.
    void showFinishedSend() {
        SendPlan plan;
        plan.items.push_back(SendItem{});
        plan.name = QStringLiteral("notes.txt");
        plan.size = 10;
        auto job = std::make_shared<SendJob>(plan, SendOptions{}, SendJob::Origin::window);
        job->setState(SendJobState::done(historyEntry(QStringLiteral("notes"), plan.name, 86'400)));
        model().setTab(AppTab::send);
        Access::setJobs(model(), {job});
        Access::setFocusedJobID(model(), job->id);
    }
    void showFoundTransfer() {
        model().setTab(AppTab::receive);
        TransferMeta meta;
        meta.id = QStringLiteral("t1");
        meta.name = QStringLiteral("album.zip");
        meta.size = 2000;
        meta.isZip = true;
        Access::setLookup(model(), LookupState::found(meta));
    }
};

TEST_P(ReadableOnEveryPaletteTest, EveryTextAndSymbolReads) {
    const HistoryEntry entry = historyEntry(QStringLiteral("photo"), QStringLiteral("photo.jpg"), 86'400);
    Access::setHistory(model(), {entry});
    start(GetParam().theme);
    if (GetParam().darkPlatform) QGuiApplication::setPalette(darkPlatformPalette());
    QCoreApplication::processEvents();

    struct View {
        const char* name;
        std::function<QWidget*()> show;  // shows it; returns its window
    };
    const View views[] = {
        {"Send, empty",
         [this]() -> QWidget* {
             model().setTab(AppTab::send);
             return &window();
         }},
        {"Send, staged",
         [this]() -> QWidget* {
             stageFile("report.txt");
             return &window();
         }},
        {"Send, finished",
         [this]() -> QWidget* {
             model().setStaged({});
             showFinishedSend();
             return &window();
         }},
        {"Receive, found",
         [this]() -> QWidget* {
             showFoundTransfer();
             return &window();
         }},
        {"My devices", [this]() -> QWidget* {
             model().setTab(AppTab::devices);
             return &window();
         }},
        {"History", [this]() -> QWidget* {
             model().setTab(AppTab::history);
             return &window();
         }},
    };
    std::vector<std::pair<std::string, std::function<QWidget*()>>> shown;
    for (const View& view : views) shown.emplace_back(view.name, view.show);
    shown.emplace_back("the tray panel", [this]() -> QWidget* {
        app_->togglePanel(QRect());
        QCoreApplication::processEvents();
        return app_->panel();
    });
    for (const char* tab : {"General", "Account", "About"})
        shown.emplace_back(std::string("Settings › ") + tab, [this, tab]() -> QWidget* {
            if (app_->panel()) app_->panel()->hide();
            app_->showSettingsWindow();
            auto* settings = qobject_cast<SettingsView*>(app_->settingsWindow());
            if (!settings) return nullptr;
            for (int i = 0; i < settings->tabs()->count(); ++i)
                if (settings->tabs()->tabText(i) == QLatin1String(tab)) settings->tabs()->setCurrentIndex(i);
            return settings->window();
        });

    double weakestText = 21, weakestSymbol = 21;
    for (const auto& [name, show] : shown) {
        SCOPED_TRACE(name);
        QWidget* where = show();
        ASSERT_NE(where, nullptr);
        QCoreApplication::processEvents();
        const std::vector<Reading> readings = readingsOf(where, QByteArray(GetParam().theme) == "system");
        EXPECT_FALSE(readings.empty());
        for (const Reading& reading : readings) {
            double& weakest = reading.what.rfind("the symbol", 0) == 0 ? weakestSymbol : weakestText;
            weakest = std::min(weakest, reading.ratio());
            EXPECT_GE(reading.ratio(), reading.needed)
                << reading.what << ": " << reading.ink.name().toStdString() << " on "
                << reading.surface.name().toStdString();
        }
    }
    std::ostringstream figures;
    figures.precision(3);
    figures << caseName({GetParam(), 0}) << " (window "
            << QGuiApplication::palette().color(QPalette::Window).name().toStdString() << "): weakest text " << weakestText << ":1, weakest symbol " << weakestSymbol
            << ":1";
    RecordProperty("figures", figures.str());
    std::printf("%s\n", figures.str().c_str());
}

INSTANTIATE_TEST_SUITE_P(Appearances, ReadableOnEveryPaletteTest,
                         ::testing::Values(Case{"light", false}, Case{"dark", false}, Case{"system", false},
                                           Case{"system", true}),
                         caseName);

}  // namespace
}  // namespace fw::test
