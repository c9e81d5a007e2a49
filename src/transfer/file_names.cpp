#include "transfer/file_names.h"

#include "service/text_cut.h"

#include <vector>

namespace fw {

namespace {

constexpr int kMaxCharacters = 200;
// A Linux file name holds 255 bytes; the rest is room for " (n)".
constexpr qsizetype kMaxNameBytes = 255 - 16;
// A longer "extension" is just part of a long name and is cut with it.
constexpr qsizetype kMaxKeptExtensionBytes = 64;

qsizetype utf8Size(QStringView text) { return text.toUtf8().size(); }

std::vector<qsizetype> codePointEnds(const QString& text) {
    std::vector<qsizetype> result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        result.push_back(i + 1);
    }
    return result;
}

// The longest prefix whose UTF-8 form fits maxBytes, cut between characters; a
// single character too long to fit (a letter with hundreds of marks) is cut
// between its code points instead.
QString cutToBytes(const QString& text, qsizetype maxBytes) {
    if (utf8Size(text) <= maxBytes) return text;
    for (const auto& ends : {characterEnds(text), codePointEnds(text)}) {
        qsizetype fitting = 0;
        qsizetype bytes = 0;
        for (qsizetype end : ends) {
            bytes += utf8Size(QStringView(text).sliced(fitting, end - fitting));
            if (bytes > maxBytes) break;
            fitting = end;
        }
        if (fitting > 0) return text.left(fitting);
    }
    return {};
}

QString fitToFileNameBytes(const QString& name) {
    if (utf8Size(name) <= kMaxNameBytes) return name;
    const NameParts parts = splitFileName(name);
    const qsizetype extensionBytes = utf8Size(parts.extension) + 1;
    if (!parts.extension.isEmpty() && extensionBytes <= kMaxKeptExtensionBytes) {
        const QString base = cutToBytes(parts.base, kMaxNameBytes - extensionBytes);
        if (!base.isEmpty()) return base + u'.' + parts.extension;
    }
    return cutToBytes(name, kMaxNameBytes);
}

bool isBidirectionalControl(char16_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F ||
           c == 0x061C;
}

}  // namespace

QString withControlCharactersReplaced(QString name) {
    for (QChar& c : name)
        if (c.category() == QChar::Other_Control || isBidirectionalControl(c.unicode())) c = u'_';
    return name;
}

QString displayedName(const QString& name) { return withControlCharactersReplaced(name); }

bool isPlainFileName(std::string_view name) {
    constexpr std::string_view separatorOrEnd("/\0", 2);
    return !name.empty() && name != "." && name != ".." && name.find_first_of(separatorOrEnd) == std::string_view::npos;
}

NameParts splitFileName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1) return {name, {}};
    return {name.left(dot), name.mid(dot + 1)};
}

QString cleanedFileName(const QString& name) {
    QString cleaned = name;
    cleaned.replace(u'/', u'_');
    cleaned.replace(u':', u'_');
    cleaned = withControlCharactersReplaced(cleaned.trimmed());
    if (cleaned.startsWith(u'.')) cleaned[0] = u'_';

    const std::vector<qsizetype> ends = characterEnds(cleaned);
    if (ends.size() > static_cast<size_t>(kMaxCharacters)) cleaned.truncate(ends[kMaxCharacters - 1]);

    // Every cut keeps a start of the name, which no longer begins with "."; the final
    // name is checked all the same, as the bytes it will be created under.
    cleaned = fitToFileNameBytes(cleaned);
    return isPlainFileName(cleaned.toStdString()) ? cleaned : QStringLiteral("download");
}

QString fitNameToFileSystem(const QString& name) { return fitToFileNameBytes(name); }

}  // namespace fw
