#include "support/raw_zip.h"

#include <cstdint>

namespace fw::test {

namespace {

// Bit by bit: a handful of bytes per archive, and independent of the program's own CRC.
uint32_t crc32Of(const std::string& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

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

std::string rawZip(const std::vector<std::pair<std::string, std::string>>& files) {
    constexpr size_t kUtf8Names = 0x0800;
    constexpr size_t kJanuary1980 = 0x21;
    std::string out;
    std::string central;
    for (const auto& [name, data] : files) {
        const size_t crc = crc32Of(data);
        const size_t offset = out.size();
        for (std::string* record : {&out, &central}) {
            const bool local = record == &out;
            u32(*record, local ? 0x04034b50 : 0x02014b50);
            if (!local) u16(*record, 0x031E);  // made by: Unix
            for (size_t field : {size_t{20}, kUtf8Names, size_t{0}, size_t{0}, kJanuary1980}) u16(*record, field);
            for (size_t field : {crc, data.size(), data.size()}) u32(*record, field);
            u16(*record, name.size());
            u16(*record, 0);  // extra field
            if (!local) {
                for (int field = 0; field < 3; ++field) u16(*record, 0);  // comment, disk, internal attributes
                u32(*record, size_t{0100644} << 16);
                u32(*record, offset);
            }
            *record += name;
            if (local) *record += data;
        }
    }
    const size_t centralStart = out.size();
    out += central;
    u32(out, 0x06054b50);
    for (size_t field : {size_t{0}, size_t{0}, files.size(), files.size()}) u16(out, field);
    u32(out, central.size());
    u32(out, centralStart);
    u16(out, 0);  // comment
    return out;
}

std::string rawZip64(const std::vector<std::pair<std::string, std::string>>& files, uint64_t declaredSize) {
    constexpr size_t kUtf8Names = 0x0800;
    constexpr size_t kJanuary1980 = 0x21;
    constexpr size_t kInZip64Field = 0xFFFFFFFF;
    std::string out;
    std::string central;
    for (const auto& [name, data] : files) {
        const size_t crc = crc32Of(data);
        const size_t offset = out.size();
        for (std::string* record : {&out, &central}) {
            const bool local = record == &out;
            u32(*record, local ? 0x04034b50 : 0x02014b50);
            if (!local) u16(*record, 0x032D);  // made by: Unix, version 4.5
            for (size_t field : {size_t{45}, kUtf8Names, size_t{0}, size_t{0}, kJanuary1980}) u16(*record, field);
            for (size_t field : {crc, kInZip64Field, kInZip64Field}) u32(*record, field);
            u16(*record, name.size());
            u16(*record, local ? 20 : 28);  // the ZIP64 extra field
            if (!local) {
                for (int field = 0; field < 3; ++field) u16(*record, 0);  // comment, disk, internal attributes
                u32(*record, size_t{0100644} << 16);
                u32(*record, kInZip64Field);
            }
            *record += name;
            u16(*record, 0x0001);
            u16(*record, local ? 16 : 24);
            u64(*record, declaredSize);
            u64(*record, data.size());
            if (!local) u64(*record, offset);
            if (local) *record += data;
        }
    }
    const size_t centralStart = out.size();
    out += central;
    const size_t zip64End = out.size();
    u32(out, 0x06064b50);
    u64(out, 44);
    for (size_t field : {size_t{0x032D}, size_t{45}}) u16(out, field);
    for (int field = 0; field < 2; ++field) u32(out, 0);  // this disk, the central directory's
    for (uint64_t field : {uint64_t{files.size()}, uint64_t{files.size()}, uint64_t{central.size()},
                           uint64_t{centralStart}})
        u64(out, field);
    u32(out, 0x07064b50);
    u32(out, 0);
    u64(out, zip64End);
    u32(out, 1);
    u32(out, 0x06054b50);
    for (size_t field : {size_t{0}, size_t{0}, size_t{0xFFFF}, size_t{0xFFFF}}) u16(out, field);
    u32(out, kInZip64Field);
    u32(out, kInZip64Field);
    u16(out, 0);  // comment
    return out;
}

}  // namespace fw::test
