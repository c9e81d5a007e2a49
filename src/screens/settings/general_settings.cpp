#include "screens/settings/general_settings.h"

#include "model/app_model.h"
#include "screens/bound_setting.h"
#include "screens/settings/settings_view.h"
#include "service/errors.h"
#include "views/style/brand.h"
#include "views/elided_label.h"
#include "views/file_icon.h"
#include "views/style/theme.h"
#include "views/style/view_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace fw {

namespace {

struct ThemeChoice {
    const char* label;
    const char* value;
};
constexpr std::array<ThemeChoice, 3> kThemes{{{"System", "system"}, {"Light", "light"}, {"Dark", "dark"}}};

int themeIndex(const QString& stored) {
    for (size_t i = 0; i < kThemes.size(); ++i)
        if (stored == QLatin1String(kThemes[i].value)) return static_cast<int>(i);
    return 0;  // anything else is the system's appearance
}

std::optional<QString> askForFolder(QWidget* parent, const QString& start) {
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setDirectory(start);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

QGroupBox* makeSection(const QString& title, QWidget* parent, QFormLayout** form) {
    auto* box = new QGroupBox(title, parent);
    *form = new QFormLayout(box);
    (*form)->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    (*form)->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    (*form)->setRowWrapPolicy(QFormLayout::DontWrapRows);
    return box;
}

}  // namespace

FolderRow::FolderRow(AppModel& model, QString key, const QString& what, std::function<std::filesystem::path()> defaultFolder,
                     std::function<std::optional<QString>(QWidget*, const QString&)> choose, Shows shows,
                     QWidget* parent)
    : QWidget(parent),
      model_(model),
      key_(std::move(key)),
      defaultFolder_(std::move(defaultFolder)),
      chooseFolder_(std::move(choose)),
      shows_(shows) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The label of the form row sits on the leading side; this content keeps to the
    // trailing side.
    row->addStretch(1);
    // The folder's icon and name, with the full path as their tooltip.
    shown_ = new QWidget(this);
    auto* shownRow = new QHBoxLayout(shown_);
    shownRow->setContentsMargins(0, 0, 0, 0);
    shownRow->setSpacing(6);
    icon_ = new QLabel(shown_);
    icon_->setFixedSize(16, 16);
    shownRow->addWidget(icon_);
    name_ = new ElidedLabel({}, Qt::ElideMiddle, shown_);
    // Its natural width when there is room; shortened in the middle when there is not.
    name_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    shownRow->addWidget(name_);
    for (QWidget* part : {static_cast<QWidget*>(icon_), static_cast<QWidget*>(name_)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(shown_);
    auto* chooseButton = new QPushButton("Choose…", this);
    chooseButton->setAccessibleName(QStringLiteral("Choose ") + what + QStringLiteral("…"));
    connect(chooseButton, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> chosen = chooseFolder_(window(), shownPath()))
            model_.settings().setValue(key_, *chosen);
    });
    choose_ = chooseButton;
    row->addWidget(choose_);
    auto* reset = new QToolButton(this);
    makeIconButton(reset, "arrow.uturn.backward", "Use default");
    reset->setAccessibleName(QStringLiteral("Use default ") + what);
    // The key keeps the empty string (the default folder), it is not removed.
    connect(reset, &QToolButton::clicked, this, [this] { model_.settings().setValue(key_, QString()); });
    reset_ = reset;
    row->addWidget(reset_);

    connect(&model_.settings(), &Settings::changed, this, [this](const QString& changed) {
        if (changed == key_) refresh();
    });
    refresh();
}

QString FolderRow::shownPath() const {
    const QString stored = model_.settings().stringValue(key_);
    return stored.isEmpty() ? QString::fromStdString(defaultFolder_().string()) : stored;
}

QString FolderRow::shownName() const { return name_->fullText(); }

QString FolderRow::shownTooltip() const { return shown_->toolTip(); }

QAbstractButton* FolderRow::resetButton() const { return reset_->isHidden() ? nullptr : reset_; }

QString FolderRow::pathAsUserFindsIt(const QString& path, const QString& home) {
    const QString clean = QDir::cleanPath(path);
    const QString homeClean = QDir::cleanPath(home);
    // A home of "/" (or none) would make every path "~…": leave paths as they are then.
    if (homeClean.isEmpty() || homeClean == QLatin1String("/")) return clean;
    if (clean == homeClean) return QStringLiteral("~");
    if (clean.startsWith(homeClean + QLatin1Char('/'))) return QStringLiteral("~") + clean.mid(homeClean.size());
    return clean;
}

void FolderRow::refresh() {
    const QString path = shownPath();
    QString name;
    if (shows_ == Shows::path) {
        name = pathAsUserFindsIt(path, QDir::homePath());
    } else {
        name = QFileInfo(QDir::cleanPath(path)).fileName();
        if (name.isEmpty()) name = path;  // the root folder
    }
    name_->setFullText(name);
    shown_->setToolTip(path);
    // A folder not made yet (the Downloads of a new account) is still the folder it
    // will be, not a document.
    const QIcon icon = QFileInfo(path).exists() ? fileIcon(path) : folderIcon();
    icon_->setPixmap(icon.pixmap(QSize(16, 16), devicePixelRatioF()));
    reset_->setVisible(!model_.settings().stringValue(key_).isEmpty());
}

GeneralSettings::GeneralSettings(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), chooser_(askForFolder) {
    Settings& settings = model_.settings();
    auto* root = new QVBoxLayout(this);
    // The sections keep clear of the tab's frame.
    root->setContentsMargins(SettingsView::kPageMargin, SettingsView::kPageMargin, SettingsView::kPageMargin,
                             SettingsView::kPageMargin);
    root->setSpacing(14);
    auto chooser = [this](QWidget* p, const QString& start) { return chooser_(p, start); };

    QFormLayout* files = nullptr;
    root->addWidget(makeSection("Files", this, &files));
    downloadRow_ = new FolderRow(model_, keys::downloadFolder, QStringLiteral("download folder"), [this] { return model_.settings().downloadFolder(); },
                                 chooser, FolderRow::Shows::name, this);
    files->addRow("Download folder", downloadRow_);
    // The default temporary folder's name is the application's id, which says nothing of
    // where it is (a hidden cache folder): the row shows its path.
    tempRow_ = new FolderRow(model_, keys::tempFolder, QStringLiteral("temporary files folder"), [this] { return model_.settings().defaultTempRoot(); }, chooser,
                             FolderRow::Shows::path, this);
    files->addRow("Temporary files", tempRow_);
    auto* caption = new QLabel(
        "Used for zipped uploads and resumable downloads. Pick a large SSD or HDD for very big transfers.", this);
    caption->setWordWrap(true);
    setTextStyle(caption, TextStyle::caption);
    setSecondary(caption);
    files->addRow(caption);
    auto* unzip = new QCheckBox("Unzip folders after download", this);
    bindToggle(unzip, settings, keys::unzipAfterDownload);
    files->addRow(unzip);

    QFormLayout* devices = nullptr;
    root->addWidget(makeSection("My devices", this, &devices));
    auto* autoDownload = new QCheckBox("Auto-download files from my devices", this);
    bindToggle(autoDownload, settings, keys::autoDownload);
    devices->addRow(autoDownload);
    auto* notifications = new QCheckBox("Show notifications", this);
    // Turning notifications on asks for permission, at most once per process and only
    // when running as the desktop application (the notifications layer keeps that rule).
    bindToggle(notifications, settings, keys::notifications, [this](bool on) {
        if (on) model_.platform().notifications->requestPermission();
    });
    devices->addRow(notifications);

    QFormLayout* app = nullptr;
    root->addWidget(makeSection("App", this, &app));
    launchAtLogin_ = new QCheckBox("Launch at login", this);
    launchAtLogin_->setChecked(model_.platform().loginItem->isEnabled());
    connect(launchAtLogin_, &QCheckBox::toggled, this, &GeneralSettings::loginItemChanged);
    app->addRow(launchAtLogin_);
    loginError_ = new QLabel(this);
    loginError_->setWordWrap(true);
    setTextStyle(loginError_, TextStyle::caption);
    setTextColor(loginError_, TextRole::warning);
    loginError_->hide();
    app->addRow(loginError_);
    auto* menuBar = new QCheckBox("Show in system tray", this);
    bindToggle(menuBar, settings, keys::showMenuBarExtra);
    app->addRow(menuBar);
    appearance_ = new QComboBox(this);
    for (const ThemeChoice& choice : kThemes) appearance_->addItem(choice.label, QString::fromLatin1(choice.value));
    appearance_->setCurrentIndex(themeIndex(settings.stringValue(keys::theme)));
    connect(appearance_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0) return;
        const QString value = appearance_->itemData(index).toString();
        model_.settings().setValue(keys::theme, value);
        applyTheme(value);
    });
    connect(&settings, &Settings::changed, this, [this](const QString& key) {
        if (key != QLatin1String(keys::theme)) return;
        const QSignalBlocker quiet(appearance_);
        appearance_->setCurrentIndex(themeIndex(model_.settings().stringValue(keys::theme)));
    });
    // The picker keeps its own width at the trailing side, like the folder rows.
    appearance_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    appearance_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* appearanceRow = new QHBoxLayout;
    appearanceRow->setContentsMargins(0, 0, 0, 0);
    appearanceRow->addStretch(1);
    appearanceRow->addWidget(appearance_);
    app->addRow("Appearance", appearanceRow);
    root->addStretch(1);
}

GeneralSettings::~GeneralSettings() = default;

void GeneralSettings::setFolderChooser(FolderChooser chooser) { chooser_ = std::move(chooser); }

QCheckBox* GeneralSettings::toggle(const QString& title) const {
    for (QCheckBox* box : findChildren<QCheckBox*>())
        if (box->text() == title) return box;
    return nullptr;
}

QString GeneralSettings::loginErrorText() const { return loginError_->isHidden() ? QString() : loginError_->text(); }

void GeneralSettings::loginItemChanged(bool enabled) {
    try {
        model_.platform().loginItem->setEnabled(enabled);
        loginError_->clear();
        loginError_->hide();
    } catch (const std::exception& error) {
        loginError_->setText(errorText(error));
        loginError_->show();
        // The toggle shows the real state again. Setting it is not a change of the user's:
        // running the handler for it would call the login item once more and, when that
        // succeeded, clear the error the user has not read yet.
        rereadLoginItem();
    }
}

void GeneralSettings::rereadLoginItem() {
    const QSignalBlocker quiet(launchAtLogin_);
    launchAtLogin_->setChecked(model_.platform().loginItem->isEnabled());
}

void GeneralSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The login item may have been changed elsewhere while the window was closed.
    rereadLoginItem();
}

}  // namespace fw
