// The local history (what this computer sent, kept in history.json) and the signed-in
// account's transfers: saving the file, deleting and extending a transfer on the
// service, forgetting a local entry, and loading the account's list.
#include "model/app_model.h"

#include "model/history_recovery.h"
#include "model/private_file.h"
#include "service/errors.h"
#include "transfer/download/place_download.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <unistd.h>

namespace fw {

namespace {

// The file keeps the newest entries only; the list in memory is not cut.
constexpr size_t kMaxSavedEntries = 300;

// The status of the service's refusal, or none for any other failure.
std::optional<int> apiStatus(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        return e.status();
    } catch (...) {
        return std::nullopt;
    }
}

// Keeps the damaged history file under a dated name beside it, made owner-only, and
// leaves it in its place. 0 or an errno value; aside is left empty when the file was
// gone already (nothing to keep).
int keepDamagedHistoryAside(const std::filesystem::path& history, const QDateTime& now,
                            std::filesystem::path& aside) {
    const QString stamp = now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    const std::filesystem::path name =
        uniqueURL(history.parent_path(), QStringLiteral("history-damaged-") + stamp + QStringLiteral(".json"));
    const int error = keepPrivateCopy(history, name);
    if (error == 0) aside = name;
    return error == ENOENT ? 0 : error;
}

// One line on standard error for each failure of a save, not again while the same
// failure repeats; toldBefore is the line last told (empty after a save that worked).
void tellHistoryNotSaved(const std::filesystem::path& history, const QString& reason, QString& toldBefore) {
    const QString line = QStringLiteral("ferrywell: couldn't save the history to ") +
                         QString::fromStdString(history.string()) + QStringLiteral(": ") + reason;
    if (line == toldBefore) return;
    toldBefore = line;
    std::fprintf(stderr, "%s\n", qPrintable(line));
}

}  // namespace

void AppModel::restoreHistory() {
    QFile file(historyPath_);
    if (!file.open(QIODevice::ReadOnly)) {
        std::error_code error;
        historyNeedsSetAside_ = std::filesystem::is_regular_file(historyPath_, error);
        return;
    }
    const QByteArray bytes = file.readAll();
    SalvagedHistory salvaged = salvageHistory(bytes);
    history_ = std::move(salvaged.entries);
    // An empty file holds nothing worth keeping.
    const bool readWhole = file.error() == QFileDevice::NoError;
    historyNeedsSetAside_ = !readWhole || (!salvaged.whole && !bytes.trimmed().isEmpty());
}

void AppModel::saveHistory() {
    const size_t count = std::min(history_.size(), kMaxSavedEntries);
    const std::vector<HistoryEntry> kept(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(count));
    QByteArray bytes;
    try {
        bytes = encodeHistory(kept);
    } catch (const std::exception&) {
        return;  // nothing that cannot be encoded is written
    }
    // A damaged file is kept aside under a second name first, and stays in its place
    // until the new file replaces it in one step: a save cut off at any moment leaves
    // the old history or the new one. Without a copy aside nothing is written (the
    // next save tries again).
    std::filesystem::path aside;
    if (historyNeedsSetAside_) {
        if (const int error = keepDamagedHistoryAside(historyPath_, platform_.clock->now(), aside)) {
            tellHistoryNotSaved(historyPath_,
                                QStringLiteral("couldn't keep the damaged file aside: ") +
                                    QString::fromLocal8Bit(std::strerror(error)),
                                historySaveFailure_);
            return;
        }
    }
    // A failed write leaves the previous file; the history in memory is unaffected.
    // That file holds owner tokens too: it is made owner-only all the same (it may come
    // from a backup or a copy with wider permissions).
    QString failure;
    if (!writePrivateFileAtomically(historyPath_, bytes, &failure)) {
        // The damaged file is still in its place, to be kept aside by a save that works.
        if (!aside.empty()) ::unlink(aside.c_str());
        QFile::setPermissions(historyPath_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        tellHistoryNotSaved(historyPath_, failure, historySaveFailure_);
        return;
    }
    historyNeedsSetAside_ = false;
    historySaveFailure_.clear();
}

std::optional<QString> AppModel::ownerToken(const QString& transferId) const {
    for (const HistoryEntry& entry : history_)
        if (entry.id == transferId) return entry.ownerToken;
    return std::nullopt;
}

void AppModel::forgetHistoryEntry(const QString& transferId) {
    std::vector<HistoryEntry> next = history_;
    std::erase_if(next, [&](const HistoryEntry& entry) { return entry.id == transferId; });
    publish(history_, std::move(next), &AppModel::historyChanged);
    saveHistory();
}

void AppModel::removeTransferEverywhere(const QString& transferId) {
    std::vector<HistoryEntry> history = history_;
    std::erase_if(history, [&](const HistoryEntry& entry) { return entry.id == transferId; });
    publish(history_, std::move(history), &AppModel::historyChanged);
    std::vector<TransferMeta> account = account_;
    std::erase_if(account, [&](const TransferMeta& meta) { return meta.id == transferId; });
    publish(account_, std::move(account), &AppModel::accountChanged);
    saveHistory();
}

void AppModel::deleteTransfer(const QString& transferId) {
    // Without a local entry (a transfer sent from elsewhere) only the sign-in token
    // authorises the request.
    runTask(
        [client = api(), transferId, owner = ownerToken(transferId)](std::stop_token stop) {
            client.deleteTransfer(transferId, owner, stop);
        },
        [this, transferId](Outcome<Done> outcome) {
            if (!outcome.ok()) {
                const std::optional<int> status = apiStatus(outcome.error);
                // 404 and 410: the transfer is gone already, which is what was asked.
                if (status != 404 && status != 410) {
                    setNotice(QStringLiteral("Couldn't delete: ") + errorText(outcome.error));
                    return;
                }
            }
            removeTransferEverywhere(transferId);
        });
}

void AppModel::extendTransfer(const QString& transferId) {
    runTask(
        [client = api(), transferId, owner = ownerToken(transferId)](std::stop_token stop) {
            return client.extendTransfer(transferId, owner, stop);
        },
        [this, transferId](Outcome<double> outcome) {
            const bool alreadyExtended = !outcome.ok() && apiStatus(outcome.error) == 409;
            if (!outcome.ok() && !alreadyExtended) {
                setNotice(QStringLiteral("Couldn't extend: ") + errorText(outcome.error));
                return;
            }
            std::vector<HistoryEntry> history = history_;
            auto local = std::find_if(history.begin(), history.end(),
                                      [&](const HistoryEntry& entry) { return entry.id == transferId; });
            if (local != history.end()) {
                if (!alreadyExtended) local->expiresAt = *outcome.value;
                local->extended = true;
                publish(history_, std::move(history), &AppModel::historyChanged);
                saveHistory();
            }
            if (alreadyExtended) {
                setNotice(QStringLiteral("This transfer was already extended once."));
                return;
            }
            std::vector<TransferMeta> account = account_;
            auto listed = std::find_if(account.begin(), account.end(),
                                       [&](const TransferMeta& meta) { return meta.id == transferId; });
            if (listed != account.end()) {
                listed->expiresAt = *outcome.value;
                publish(account_, std::move(account), &AppModel::accountChanged);
            }
            setNotice(QStringLiteral("Extended by 3 days."));
        });
}

void AppModel::loadAccountTransfers() {
    if (!token_) return;
    const QString sentWith = *token_;
    ++accountLoads_;
    publish(accountLoading_, true, &AppModel::accountLoadingChanged);
    runTask([client = api()](std::stop_token stop) { return client.fetchAccountTransfers(stop); },
            [this, sentWith](Outcome<std::vector<TransferMeta>> outcome) {
                --accountLoads_;
                // An answer for a session that has ended (or another account) is not
                // this account's list.
                if (token_ == sentWith) {
                    if (outcome.ok()) {
                        publish(account_, std::move(*outcome.value), &AppModel::accountChanged);
                        publish(accountError_, std::optional<QString>(), &AppModel::accountErrorChanged);
                    } else {
                        publish(accountError_, std::optional<QString>(errorText(outcome.error)),
                                &AppModel::accountErrorChanged);
                    }
                }
                if (accountLoads_ == 0) publish(accountLoading_, false, &AppModel::accountLoadingChanged);
            });
}

}  // namespace fw
