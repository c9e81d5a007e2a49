#include "transfer/file_names.h"

#include "text/text_cut.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <vector>

namespace fw {

namespace {

constexpr qsizetype kMaxCharacters = 200;
// A Linux file name holds 255 bytes; the rest is room for " (n)".
constexpr qsizetype kMaxNameBytes = 255 - 16;
// A longer "extension" is just part of a long name and is cut with it.
constexpr qsizetype kMaxExtensionCharacters = 16;
constexpr qsizetype kMaxKeptExtensionBytes = 64;
constexpr qsizetype kNoCharacterLimit = std::numeric_limits<qsizetype>::max();
// What follows ".tar" in the name of a compressed tarball: one extension with it.
const QLatin1String kTarballCompressions[] = {QLatin1String("gz"), QLatin1String("xz"), QLatin1String("zst"),
                                              QLatin1String("bz2")};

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

// The dot that starts a name's extension as people and file managers read it, or -1: the
// last dot, or the one before "tar" when a compressed tarball's pair ends the name
// ("x.tar.gz"); never the name's first character nor its last.
qsizetype extensionDot(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1) return -1;
    const QStringView last = QStringView(name).sliced(dot + 1);
    const auto isLast = [last](QLatin1String suffix) { return last.compare(suffix, Qt::CaseInsensitive) == 0; };
    const qsizetype tar = dot - 4;
    if (tar > 0 && std::any_of(std::begin(kTarballCompressions), std::end(kTarballCompressions), isLast) &&
        QStringView(name).sliced(tar, 4).compare(QLatin1String(".tar"), Qt::CaseInsensitive) == 0)
        return tar;
    return dot;
}

// The position of the dot that starts the extension a cut keeps, or -1: the extension's
// dot, a character of its own (no mark on it), followed by 1 to 16 whole characters
// none of which is white space. What follows a dot in "v1.2 of the minutes" is a part
// of the name, not what the file is.
qsizetype keptExtensionDot(const QString& name) {
    const qsizetype dot = extensionDot(name);
    if (dot < 0) return -1;
    if (!isCharacterBoundary(name, dot) || !isCharacterBoundary(name, dot + 1)) return -1;
    const QString extension = name.mid(dot + 1);
    if (characterCount(extension) > kMaxExtensionCharacters) return -1;
    if (utf8Size(extension) + 1 > kMaxKeptExtensionBytes) return -1;
    for (const QChar c : extension)
        if (c.isSpace()) return -1;
    return dot;
}

// A cut never ends in white space, which would read as a space before the extension or
// at the end that the name did not have there, unless nothing else is left. Taken off by
// whole characters, as the cut was made.
QString withoutTrailingSpace(const QString& cut) {
    const QString trimmed = withoutTrailingWhiteSpace(cut);
    return trimmed.isEmpty() ? cut : trimmed;
}

QString cutToCharactersAndBytes(const QString& text, qsizetype maxCharacters, qsizetype maxBytes) {
    QString cut = text;
    if (maxCharacters < text.size()) {
        const std::vector<qsizetype> ends = characterEnds(text);
        if (static_cast<qsizetype>(ends.size()) > maxCharacters)
            cut.truncate(maxCharacters <= 0 ? 0 : ends[static_cast<size_t>(maxCharacters - 1)]);
    }
    cut = cutToBytes(cut, maxBytes);
    return cut.size() == text.size() ? cut : withoutTrailingSpace(cut);
}

bool fitsCharacters(const QString& name, qsizetype maxCharacters) {
    return maxCharacters >= name.size() || characterCount(name) <= maxCharacters;
}

// The longest cut of text, at most maxCharacters and maxBytes, that fits maxCharacters
// counted with suffix after it, by the count every view makes: a character's bounds may
// depend on what stands before it. Empty when no cut fits.
QString cutFittingBefore(const QString& text, const QString& suffix, qsizetype maxCharacters, qsizetype maxBytes) {
    QString cut = text;
    for (qsizetype characters = maxCharacters - characterCount(suffix); characters > 0; --characters) {
        // Each try cuts the one before, so that a long name is gone through once.
        cut = cutToCharactersAndBytes(cut, characters, maxBytes);
        if (cut.isEmpty() || fitsCharacters(cut + suffix, maxCharacters)) return cut;
    }
    return {};
}

// At most maxCharacters whole characters and kMaxNameBytes bytes of name, its extension
// kept (the stem is cut instead), so that a cut file still opens with its program.
QString cutKeepingExtension(const QString& name, qsizetype maxCharacters) {
    if (utf8Size(name) <= kMaxNameBytes && fitsCharacters(name, maxCharacters)) return name;
    const qsizetype dot = keptExtensionDot(name);
    if (dot > 0) {
        const QString extension = name.mid(dot);
        const QString stem =
            cutFittingBefore(name.left(dot), extension, maxCharacters, kMaxNameBytes - utf8Size(extension));
        if (!stem.isEmpty()) return stem + extension;
    }
    return cutFittingBefore(name, QString(), maxCharacters, kMaxNameBytes);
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
    const qsizetype dot = extensionDot(name);
    if (dot < 0) return {name, {}};
    // "spaced .txt" numbers as "spaced (2).txt", with one space before the number.
    return {withoutTrailingSpace(name.left(dot)), name.mid(dot + 1)};
}

QString cleanedFileName(const QString& name) {
    QString cleaned = name;
    cleaned.replace(u'/', u'_');
    cleaned.replace(u':', u'_');
    cleaned = withControlCharactersReplaced(cleaned.trimmed());
    if (cleaned.startsWith(u'.')) cleaned[0] = u'_';

    // Every cut keeps a start of the name, which no longer begins with "."; the final
    // name is checked all the same, as the bytes it will be created under.
    cleaned = cutKeepingExtension(cleaned, kMaxCharacters);
    return isPlainFileName(cleaned.toStdString()) ? cleaned : QStringLiteral("download");
}

QString fitNameToFileSystem(const QString& name) { return cutKeepingExtension(name, kNoCharacterLimit); }

}  // namespace fw
