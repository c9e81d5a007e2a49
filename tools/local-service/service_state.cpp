/*
 * Looks up transfers, accounts and limits in the service's maps and makes the random ids, codes
 * and tokens that name them. The finders return pointers into those maps, or null. Nothing here
 * takes the state mutex: the routes hold it around these calls and for as long as they use a
 * returned pointer.
 */
#include "service_state.h"

#include <algorithm>

namespace fw::local {

namespace {
constexpr std::string_view letters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
}

// Parts count from 1. With size 10 and partSize 4, part 3 starts at 8 and has 2 bytes; part 4
// would start at 12 and is clamped to 0.
int64_t Transfer::partLength(int n) const {
    const int64_t start = static_cast<int64_t>(n - 1) * partSize;
    return std::max<int64_t>(0, std::min(partSize, size - start));
}

std::string ServiceState::randomText(size_t length, std::string_view alphabet) {
    // Both bounds are inclusive, hence the minus one; the alphabet must not be empty.
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string text;
    for (size_t i = 0; i < length; ++i) text += alphabet[pick(random)];
    return text;
}

std::string ServiceState::newTransferId() {
    for (;;) {
        auto id = randomText(10, letters);
        if (!transfers.count(id)) return id;
    }
}

std::string ServiceState::newCode() {
    for (;;) {
        auto code = randomText(6, "0123456789");
        // Codes of deleted and aborted transfers count as free, unlike ids, which are checked
        // against every stored record.
        if (!findByCode(code)) return code;
    }
}

std::string ServiceState::newToken() { return "fwt_" + randomText(32, letters); }

std::string ServiceState::newUserCode() {
    constexpr std::string_view alphabet = "BCDFGHJKLMNPQRSTVWXZ";
    return randomText(4, alphabet) + "-" + randomText(4, alphabet);
}

std::string ServiceState::newDownloadToken() {
    // Always carries the characters a query value must have escaped, so a
    // client that forgets to escape them is caught.
    return randomText(8, letters) + "+" + randomText(6, letters) + "&" + randomText(4, letters) +
           "=" + randomText(4, letters) + "/";
}

const AccountSpec *ServiceState::accountOfToken(const std::string &token) const {
    const auto it = tokens.find(token);
    if (it == tokens.end()) return nullptr;
    // A token whose account no longer exists is treated like an unknown token.
    const auto account = accounts.find(it->second);
    return account == accounts.end() ? nullptr : &account->second;
}

Limits ServiceState::limitsFor(const std::optional<std::string> &userId) const {
    if (userId) {
        const auto it = accounts.find(*userId);
        if (it != accounts.end()) return it->second.limits;
    }
    // An unknown user id also falls back to these limits.
    return anonymousLimits;
}

Transfer *ServiceState::findTransfer(const std::string &id) {
    const auto it = transfers.find(id);
    return it == transfers.end() ? nullptr : &it->second;
}

Transfer *ServiceState::findByCode(const std::string &code) {
    // Expired transfers still match, which lets the caller answer 410 instead of 404.
    for (auto &[id, transfer] : transfers)
        if (transfer.code == code && transfer.state != TransferState::deleted &&
            transfer.state != TransferState::aborted)
            return &transfer;
    return nullptr;
}

double nowMs() {
    using namespace std::chrono;
    return static_cast<double>(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

TransferView viewOf(const Transfer &t) {
    TransferView view;
    view.id = t.id;
    view.code = t.code;
    view.ownerToken = t.ownerToken;
    view.ownerUserId = t.ownerUserId;
    view.name = t.name;
    view.size = t.size;
    view.partSize = t.partSize;
    view.partCount = t.partCount;
    view.state = t.state;
    view.extended = t.extended;
    // Worked out at the time of the call, so the view is a snapshot and does not follow the
    // transfer.
    view.expired = t.isExpired(nowMs());
    // Sums the parts now on record; after an abort or delete the list is empty and the total stays
    // 0.
    for (const auto &[n, part] : t.parts) {
        view.bytesReceived += part.length;
        view.partsReceived.push_back(n);
    }
    view.downloads = t.downloads;
    view.maxDownloads = t.maxDownloads;
    view.password = t.password;
    view.toSelf = t.toSelf;
    view.device = t.device;
    view.createdAt = t.createdAt;
    view.expiresAt = t.expiresAt;
    view.createBody = t.createBody;
    return view;
}

}  // namespace fw::local
