#pragma once
// The user's settings (QSettings in INI format under "Quorvex"/"Ferrywell") with the
// registered defaults, and the folders that depend on them. Lists and records are kept
// as JSON text, since the INI format reads a one-element list back as a plain string.
// Views that bind a key listen to changed(key), which fires for every write.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace fw {

namespace keys {
inline constexpr const char* notifications = "notifications";
inline constexpr const char* autoDownload = "autoDownload";
inline constexpr const char* unzipAfterDownload = "unzipAfterDownload";
inline constexpr const char* theme = "theme";
inline constexpr const char* showMenuBarExtra = "showMenuBarExtra";
inline constexpr const char* defaultExpiry = "defaultExpiry";
inline constexpr const char* downloadFolder = "downloadFolder";
inline constexpr const char* tempFolder = "tempFolder";
inline constexpr const char* seenInbox = "seenInbox";
inline constexpr const char* notifiedInbox = "notifiedInbox";
inline constexpr const char* inboxSeeded = "inboxSeeded";
inline constexpr const char* unfinishedAutoDownloads = "unfinishedAutoDownloads";
inline constexpr const char* placedAutoDownloads = "placedAutoDownloads";
inline constexpr const char* placedFolders = "placedFolders";
inline constexpr const char* cachedMe = "cachedMe";
inline constexpr const char* dismissedUpdate = "dismissedUpdate";
}  // namespace keys

class Settings : public QObject {
    Q_OBJECT
public:
    // iniPath empty: the user's own settings file (XDG config folder). Tests pass a file
    // of their own.
    explicit Settings(const QString& iniPath = {}, QObject* parent = nullptr);
    ~Settings() override;

    // The six registered defaults; reads before this return the unregistered rules.
    void registerDefaults();

    // Stored value, else the registered default, else an invalid QVariant.
    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;  // stored by the user (defaults do not count)
    bool boolValue(const QString& key) const;      // absent → false
    int64_t intValue(const QString& key) const;    // absent or not a whole number → 0
    QString stringValue(const QString& key) const; // absent → empty
    // A JSON list of strings; none when absent or not such a list.
    std::optional<QStringList> stringList(const QString& key) const;
    // Bytes stored with setData; none when absent.
    std::optional<QByteArray> data(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    void setStringList(const QString& key, const QStringList& list);
    void setData(const QString& key, const QByteArray& bytes);
    void remove(const QString& key);

    // The file the settings are kept in. Another Settings made on it (on another thread,
    // where this one may not be used) reads and writes the same settings.
    QString fileName() const;

    // The folders. downloadFolder and defaultTempRoot create nothing; tempRoot creates
    // its folder with parents; appSupportFolder creates it 0700 (an existing one keeps
    // its mode). Failures to create are ignored.
    std::filesystem::path downloadFolder() const;
    std::filesystem::path defaultTempRoot() const;
    std::filesystem::path tempRoot() const;
    std::filesystem::path appSupportFolder() const;

signals:
    void changed(const QString& key);

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace fw
