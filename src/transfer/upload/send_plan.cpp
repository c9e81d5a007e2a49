/*
 * Turns the paths handed over into a plan that fixes what is sent, in which order and under which
 * name. Each path is normalised and examined, folders are expanded into their files, and the
 * resulting list decides the form: one file handed over directly goes out as it is, anything else
 * becomes an archive. The archive's size is computed from names and file sizes alone, before a
 * byte is read, and the limits on count and size are checked here.
 */
#include "transfer/upload/send_plan.h"

#include "text/byte_count.h"
#include "service/errors.h"
#include "transfer/upload/file_properties.h"

#include <QLocale>


namespace fw {

namespace {

// "." and ".." resolved by the text of the path alone (symbolic links are not
// followed), with no trailing "/", so the last component is the item's name.
std::filesystem::path standardized(const std::filesystem::path& path) {
    // "/a/b/../c/" becomes "/a/c/" here, and the loop below then drops the empty last component to
    // give "/a/c". The root has no relative part, which is what stops the loop there.
    std::filesystem::path normal = (path.is_absolute() ? path : std::filesystem::absolute(path)).lexically_normal();
    while (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return normal;
}

int64_t checkedAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        throw AppError(QStringLiteral("Zipped folders are limited to 4 GB. Send the files one by one."));
    return sum;
}

QString zipName(const std::vector<std::filesystem::path>& urls, const std::vector<SendItem>& items) {
    // Starts out true, so an empty list would pass as a folder and reach items.front(); build()
    // refuses an empty list before it calls this.
    bool allInFolder = true;
    for (const SendItem& item : items) allInFolder = allInFolder && item.name.contains(QLatin1Char('/'));
    if (urls.size() == 1 && allInFolder) {
        // One folder handed over names the archive after itself: "Photos/2020/a.jpg" gives
        // "Photos.zip". Several paths get the time stamp instead.
        const QStringList parts = items.front().name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!parts.isEmpty()) return parts.front() + QStringLiteral(".zip");
    }
    const QString stamp = QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyyMMdd-HHmm"));
    return QStringLiteral("Ferrywell-") + stamp + QStringLiteral(".zip");
}

// The length of name.toUtf8() without making it (the archive size is summed over tens
// of thousands of names).
int64_t utf8Length(const QString& name) {
    int64_t length = 0;
    const QChar* const end = name.constData() + name.size();
    for (const QChar* unit = name.constData(); unit != end; ++unit) {
        const char16_t u = unit->unicode();
        if (u < 0x80) {
            length += 1;
        } else if (u < 0x800) {
            length += 2;
        } else if (QChar::isHighSurrogate(u) && unit + 1 != end && unit[1].isLowSurrogate()) {
            // A surrogate pair is one character of four bytes, so its second half is skipped here
            // and not counted again.
            length += 4;
            ++unit;
        } else if (QChar::isSurrogate(u)) {
            return name.toUtf8().size();  // a lone half: leave its encoding to Qt
        } else {
            length += 3;
        }
    }
    return length;
}

}  // namespace

size_t qHash(const SendItem& item, size_t seed) noexcept {
    return qHashMulti(seed, QString::fromStdString(item.url.native()), item.name, item.size, item.mtime);
}

int64_t predictedZipSize(const std::vector<SendItem>& items) {
    // End record once; per entry the local header, data, data descriptor and central
    // entry, the name twice.
    int64_t size = 22;
    for (const SendItem& item : items) {
        const int64_t nameBytes = utf8Length(item.name);
        // An entry "a.txt" of 100 bytes adds 92 + 2 * 5 + 100 = 202, which makes 224 with the end
        // record. These figures must match what the ZIP stream writes, since
        // PartProducer::isFinished() compares its output with this size.
        size = checkedAdd(size, 30 + 16 + 46 + 2 * nameBytes);
        size = checkedAdd(size, item.size);
    }
    return size;
}

SendPlan SendPlan::build(const std::vector<std::filesystem::path>& urls) {
    std::vector<SendItem> items;
    for (const std::filesystem::path& handedOver : urls) {
        const std::filesystem::path url = standardized(handedOver);
        std::error_code error;
        const auto properties = readFileProperties(url, error);
        if (!properties) throw std::filesystem::filesystem_error("Can't examine the item", url, error);
        if (properties->isDirectory) {
            // The folder's files take the folder's place in the list, so the order in which paths
            // were handed over is kept and only the inside of a folder is sorted.
            std::vector<SendItem> folderItems = walkFolderInDisplayOrder(url);
            items.insert(items.end(), std::make_move_iterator(folderItems.begin()),
                         std::make_move_iterator(folderItems.end()));
        } else if (properties->isRegularFile) {
            SendItem item;
            item.name = itemNameFromBytes(url.filename().native());
            item.url = url;
            item.size = properties->size;
            item.mtime = properties->mtime;
            items.push_back(std::move(item));
        }
        // Links, devices and sockets are left out without a word.
    }

    const int64_t count = static_cast<int64_t>(items.size());
    // A lone file found inside a folder has "/" in its name and is therefore still zipped, which
    // keeps its folder name.
    if (count == 1 && !items.front().name.contains(QLatin1Char('/'))) {
        const SendItem& item = items.front();
        // A size of 0 would yield no part at all from the producer. Inside an archive an empty
        // file is accepted, as its entry still has headers.
        if (item.size == 0) throw AppError(item.name + QStringLiteral(" is empty."));
        SendPlan plan;
        plan.name = item.name;
        plan.size = item.size;
        plan.isZip = false;
        const std::string extension = item.url.extension().native();
        // extension() keeps the dot, so "photo.jpg" is looked up as "jpg"; substr(1) is reached
        // only when there is a dot to remove.
        plan.mime = mimeType(extension.empty() ? QString() : QString::fromUtf8(extension.substr(1)));
        plan.items = items;
        return plan;
    }
    if (count == 0) throw AppError(QStringLiteral("Nothing to send (empty folder?)."));
    if (count > kMaxZipItems)
        throw AppError(QStringLiteral("Too many files (%1). Zip the folder first.").arg(count));

    SendPlan plan;
    plan.name = zipName(urls, items);
    plan.size = predictedZipSize(items);
    if (plan.size > kMaxZipSize)
        throw AppError(QStringLiteral("Zipped folders are limited to 4 GB (this one is ") + formatByteCount(plan.size) +
                       QStringLiteral("). Send the files one by one."));
    plan.isZip = true;
    plan.mime = QStringLiteral("application/zip");
    // Moved last, because the name and the size above are both worked out from the list.
    plan.items = std::move(items);
    return plan;
}

}  // namespace fw
