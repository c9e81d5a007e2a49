/*
 * Splits both versions into lists of numbers and compares them position by position, so "1.10"
 * beats "1.9.2" at the second position, 10 against 9.
 */
#include "model/version_compare.h"

#include <QStringList>

#include <cstdint>
#include <vector>

namespace fw {

namespace {

int64_t pieceValue(const QString& piece) {
    // Only "[+-]digits" counts; "2-beta", " 3" or "V2" are 0, and so is a number too large.
    qsizetype start = 0;
    if (piece.startsWith(u'+') || piece.startsWith(u'-')) start = 1;
    if (start == piece.size()) return 0;
    for (qsizetype i = start; i < piece.size(); ++i)
        if (piece[i] < u'0' || piece[i] > u'9') return 0;
    bool ok = false;
    const qlonglong value = piece.toLongLong(&ok, 10);
    return ok ? value : 0;
}

std::vector<int64_t> piecesOf(const QString& version) {
    std::vector<int64_t> values;
    // Dropping empty pieces moves later ones up: "1..2" gives 1, 2, the same as "1.2".
    for (const QString& piece : version.split(u'.', Qt::SkipEmptyParts)) values.push_back(pieceValue(piece));
    return values;
}

}  // namespace

bool isNewerVersion(const QString& a, const QString& b) {
    const std::vector<int64_t> left = piecesOf(a), right = piecesOf(b);
    // The shorter list is read as if padded with zeros, so "1.2" and "1.2.0" are equal and neither
    // is newer.
    const size_t length = std::max(left.size(), right.size());
    for (size_t i = 0; i < length; ++i) {
        const int64_t x = i < left.size() ? left[i] : 0;
        const int64_t y = i < right.size() ? right[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

}  // namespace fw
