/*
 * Writes a ZIP archive into a string in a single pass over the files. Each file adds a local
 * header and its data to the output and a matching entry to a separate central directory, which is
 * appended after the last file and followed by the end records. The plain and ZIP64 forms share
 * this path and differ in versions, placeholder values and extra records. The number helpers keep
 * only the low bits, so name lengths, and in the plain form sizes and counts, must fit their
 * fields.
 */
#include "support/raw_zip.h"

#include <cstdint>
#include <optional>

namespace fw::test {

namespace {

// Bit by bit: a handful of bytes per archive, and independent of the program's own CRC.
uint32_t crc32Of(const std::string& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        // Without the cast, a byte from 0x80 up could be sign-extended and flip the upper 24 bits
        // as well.
        crc ^= static_cast<unsigned char>(byte);
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// ZIP numbers are little-endian: 0x0800 is appended as the bytes 00 08.
void u16(std::string& to, size_t value) {
    to += static_cast<char>(value & 0xff);
    to += static_cast<char>((value >> 8) & 0xff);
}

void u32(std::string& to, size_t value) {
    u16(to, value & 0xffff);
    u16(to, (value >> 16) & 0xffff);
}

void u64(std::string& to, uint64_t value) {
    u32(to, static_cast<size_t>(value & 0xffffffffu));
    u32(to, static_cast<size_t>(value >> 32));
}

}  // namespace

namespace {

// The archive in the plain form, or in the ZIP64 form with every entry declaring
// declaredSize bytes.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& files,
                  std::optional<uint64_t> declaredSize) {
    constexpr size_t kUtf8Names = 0x0800;
    // A DOS date holds years since 1980 from bit 9, the month from bit 5 and the day below: 0
    // years, month 1, day 1 gives 32 + 1 = 0x21.
    constexpr size_t kJanuary1980 = 0x21;
    constexpr size_t kInZip64Field = 0xFFFFFFFF;
    const bool zip64 = declaredSize.has_value();
    const size_t madeBy = zip64 ? 0x032D : 0x031E;  // Unix, format 4.5 or 3.0
    std::string out;
    std::string central;
    for (const auto& [name, data] : files) {
        const size_t crc = crc32Of(data);
        // Taken before the local header is appended, since the central entry must point at that
        // header's first byte.
        const size_t offset = out.size();
        // The two headers have most fields in common and in the same order, so one body writes
        // both; the central one has extra fields in between.
        for (std::string* record : {&out, &central}) {
            const bool local = record == &out;
            u32(*record, local ? 0x04034b50 : 0x02014b50);
            if (!local) u16(*record, madeBy);
            // Version needed to extract, flags, method 0 (stored), time and date.
            for (size_t field : {size_t{zip64 ? 45u : 20u}, kUtf8Names, size_t{0}, size_t{0}, kJanuary1980})
                u16(*record, field);
            u32(*record, crc);
            for (int field = 0; field < 2; ++field) u32(*record, zip64 ? kInZip64Field : data.size());
            u16(*record, name.size());
            // Four bytes of field id and length, then two 8-byte sizes (20), or those and the
            // offset (28).
            u16(*record, !zip64 ? 0 : local ? 20 : 28);  // extra field
            if (!local) {
                for (int field = 0; field < 3; ++field) u16(*record, 0);  // comment, disk, internal attributes
                // The upper half of the external attributes is the Unix mode, here a regular file
                // with rw-r--r--.
                u32(*record, size_t{0100644} << 16);
                u32(*record, zip64 ? kInZip64Field : offset);
            }
            *record += name;
            if (zip64) {
                u16(*record, 0x0001);
                u16(*record, local ? 16 : 24);
                // The uncompressed size comes first and is the declared one; the compressed size
                // after it stays true, so a reader can still find the next record.
                u64(*record, *declaredSize);
                u64(*record, data.size());
                if (!local) u64(*record, offset);
            }
            if (local) *record += data;
        }
    }
    const size_t centralStart = out.size();
    out += central;
    if (zip64) {
        const size_t zip64End = out.size();
        u32(out, 0x06064b50);
        // Counts the bytes after this field: 2 + 2 for versions, 4 + 4 for disks and four times 8
        // make 44.
        u64(out, 44);
        for (size_t field : {madeBy, size_t{45}}) u16(out, field);
        for (int field = 0; field < 2; ++field) u32(out, 0);  // this disk, the central directory's
        for (uint64_t field : {uint64_t{files.size()}, uint64_t{files.size()}, uint64_t{central.size()},
                               uint64_t{centralStart}})
            u64(out, field);
        // The locator, through which a reader coming from the end of the archive finds the ZIP64
        // end record.
        u32(out, 0x07064b50);
        u32(out, 0);
        u64(out, zip64End);
        u32(out, 1);
    }
    u32(out, 0x06054b50);
    for (size_t field : {size_t{0}, size_t{0}}) u16(out, field);
    for (int field = 0; field < 2; ++field) u16(out, zip64 ? 0xFFFF : files.size());
    u32(out, zip64 ? kInZip64Field : central.size());
    u32(out, zip64 ? kInZip64Field : centralStart);
    u16(out, 0);  // comment
    return out;
}

}  // namespace

std::string rawZip(const std::vector<std::pair<std::string, std::string>>& files) {
    return zipOf(files, std::nullopt);
}

std::string rawZip64(const std::vector<std::pair<std::string, std::string>>& files, uint64_t declaredSize) {
    return zipOf(files, declaredSize);
}

}  // namespace fw::test
