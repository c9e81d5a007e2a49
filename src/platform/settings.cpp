/*
 * Keeps settings in an INI file with in-memory defaults beneath them, and works out the folders
 * the application uses. The typed getters go through value(), which prefers a stored value to a
 * registered default. The setters and remove() sync the file before they emit changed(), so a
 * listener that reads the key back sees the new state.
 */
#include "platform/settings.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <system_error>

namespace fw {

namespace {

constexpr const char* organisation = "Quorvex";
constexpr const char* application = "Ferrywell";
constexpr const char* cacheFolderName = "com.quorvex.ferrywell.desktop";

std::filesystem::path toPath(const QString& text) { return std::filesystem::path(QFile::encodeName(text).toStdString()); }

std::filesystem::path homeFolder() { return toPath(QDir::homePath()); }

// The writable location of a standard folder, or none when the system names none.
std::optional<std::filesystem::path> standardFolder(QStandardPaths::StandardLocation location) {
    const QString found = QStandardPaths::writableLocation(location);
    if (found.isEmpty()) return std::nullopt;
    return toPath(found);
}

// An empty path selects the user's own INI file for this organisation and application; any other
// path is the file itself.
std::unique_ptr<QSettings> openStore(const QString& iniPath) {
    if (iniPath.isEmpty())
        return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, organisation, application);
    return std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
}

bool isValidUtf8(const QByteArray& bytes) { return QByteArrayView(bytes).isValidUtf8(); }

}  // namespace

struct Settings::Impl {
    std::unique_ptr<QSettings> store;
    QHash<QString, QVariant> defaults;

    void written() {
        // Written through at once: a second Settings on the same file, or the next run
        // after a crash, sees every change.
        store->sync();
    }
};

Settings::Settings(const QString& iniPath, QObject* parent) : QObject(parent), impl_(new Impl{openStore(iniPath), {}}) {}

Settings::~Settings() { delete impl_; }

// Defaults stay in memory and are not written to the file. Until this has run, a key that is not
// stored reads as false, 0 or an empty string.
void Settings::registerDefaults() {
    impl_->defaults.insert(keys::notifications, true);
    impl_->defaults.insert(keys::autoDownload, false);
    impl_->defaults.insert(keys::unzipAfterDownload, true);
    impl_->defaults.insert(keys::theme, QStringLiteral("system"));
    impl_->defaults.insert(keys::showMenuBarExtra, true);
    impl_->defaults.insert(keys::defaultExpiry, qint64(259200));
}

QVariant Settings::value(const QString& key) const {
    if (impl_->store->contains(key)) return impl_->store->value(key);
    return impl_->defaults.value(key);
}

// Looks at the store alone: a key that has only a default counts as absent here, though value()
// answers for it.
bool Settings::contains(const QString& key) const { return impl_->store->contains(key); }

bool Settings::boolValue(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid()) return false;
    // The INI file reads every value back as text: "true"/"false" (or a number).
    return v.toBool();
}

int64_t Settings::intValue(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid()) return 0;
    bool ok = false;
    const qlonglong whole = v.toLongLong(&ok);
    if (ok) return whole;
    // A stored floating value counts only when it is a whole number.
    const double real = v.toDouble(&ok);
    // The text "7200.0" fails as an integer above but passes here as 7200; "1.5" is cut to 1, no
    // longer equals the real value, and gives 0.
    if (ok && real == static_cast<double>(static_cast<qlonglong>(real))) return static_cast<qlonglong>(real);
    return 0;
}

QString Settings::stringValue(const QString& key) const {
    const QVariant v = value(key);
    return v.isValid() ? v.toString() : QString();
}

// All or nothing: the stored text ["a",1] gives none because of its second element, while [] gives
// an empty list, which a caller can tell from a missing key.
std::optional<QStringList> Settings::stringList(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid()) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(v.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    QStringList list;
    for (const QJsonValue& item : doc.array()) {
        if (!item.isString()) return std::nullopt;
        list << item.toString();
    }
    return list;
}

// Undoes setData(): text comes back as its UTF-8 bytes, and a value kept as a byte array comes
// back unchanged.
std::optional<QByteArray> Settings::data(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid()) return std::nullopt;
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return v.toString().toUtf8();
}

void Settings::setValue(const QString& key, const QVariant& value) {
    impl_->store->setValue(key, value);
    impl_->written();
    emit changed(key);
}

void Settings::setStringList(const QString& key, const QStringList& list) {
    // Kept as one JSON text, the form stringList() parses: a and b are stored as ["a","b"].
    impl_->store->setValue(key, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact)));
    impl_->written();
    emit changed(key);
}

void Settings::setData(const QString& key, const QByteArray& bytes) {
    // JSON records are kept as readable text; other bytes keep QSettings' byte-array form.
    if (isValidUtf8(bytes))
        impl_->store->setValue(key, QString::fromUtf8(bytes));
    else
        impl_->store->setValue(key, bytes);
    impl_->written();
    emit changed(key);
}

// A registered default shows through again afterwards, so a listener that reads the key may get
// that default rather than nothing.
void Settings::remove(const QString& key) {
    impl_->store->remove(key);
    impl_->written();
    emit changed(key);
}

// Takes the user's choice first, then the system's download folder, then Downloads under the home
// folder. It only names the folder and, unlike tempRoot(), creates nothing.
std::filesystem::path Settings::downloadFolder() const {
    const QString chosen = stringValue(keys::downloadFolder);
    if (!chosen.isEmpty()) return toPath(chosen);
    if (auto downloads = standardFolder(QStandardPaths::DownloadLocation)) return *downloads;
    return homeFolder() / "Downloads";
}

std::filesystem::path Settings::defaultTempRoot() const {
    const auto cache = standardFolder(QStandardPaths::GenericCacheLocation);
    const std::filesystem::path base = cache ? *cache : toPath(QDir::tempPath());
    return base / cacheFolderName;
}

std::filesystem::path Settings::tempRoot() const {
    const QString chosen = stringValue(keys::tempFolder);
    // A chosen folder gets a subfolder: /data becomes /data/Ferrywell Temp, which keeps these
    // files apart from whatever else is in /data.
    const std::filesystem::path root = chosen.isEmpty() ? defaultTempRoot() : toPath(chosen) / "Ferrywell Temp";
    std::error_code ignored;
    // An error here is dropped and the path returned all the same, so a caller cannot take the
    // folder's existence for granted.
    std::filesystem::create_directories(root, ignored);
    return root;
}

QString Settings::fileName() const { return impl_->store->fileName(); }

std::filesystem::path Settings::appSupportFolder() const {
    const auto data = standardFolder(QStandardPaths::GenericDataLocation);
    const std::filesystem::path folder = (data ? *data : homeFolder() / ".local" / "share") / "Ferrywell";
    std::error_code ignored;
    // The parents must exist first, because mkdir makes only the last folder of a path. The chmod
    // after it restores owner bits that the umask may have taken from 0700, and is skipped when
    // mkdir fails, as it does for a folder that is already there.
    std::filesystem::create_directories(folder.parent_path(), ignored);
    // Made owner-only in the same step that makes it (the history holds owner tokens);
    // an existing folder is left as the user keeps it.
    if (::mkdir(folder.c_str(), 0700) == 0) ::chmod(folder.c_str(), 0700);
    return folder;
}

}  // namespace fw
