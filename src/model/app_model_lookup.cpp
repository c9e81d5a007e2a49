// The receive lookup: what the user typed or pasted (a code, a share link, a link of
// our own scheme) becomes the service's description of the transfer.
#include "model/app_model.h"

#include "service/base_url.h"
#include "service/errors.h"
#include "service/receive_input.h"

namespace fw {

namespace {

QString inputMessage() {
    QString host;
    try {
        host = serviceHost();
    } catch (const std::exception&) {
        // An unusable service origin leaves the host out; the sentence still reads.
    }
    return QStringLiteral("Enter the 6-digit code or paste a ") + host + QStringLiteral(" link.");
}

QString lookupFailureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        if (e.status() == 404) return QStringLiteral("No active transfer uses that code or link.");
        return errorText(e);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        return errorText(std::current_exception());
    }
}

}  // namespace

void AppModel::receive(const QString& input) {
    setReceiveInput(input);
    setTab(AppTab::receive);
    findTransfer();
}

void AppModel::findTransfer() {
    // Every lookup, also one of unusable input, makes the older ones stale: a slow
    // answer to an earlier code must never replace what this one shows (Download would
    // then fetch a transfer the user no longer asked for).
    const uint64_t generation = ++lookupGeneration_;
    if (lookupTask_) lookupTask_->cancel();
    lookupTask_.reset();

    const std::optional<ReceiveTarget> target = parseReceiveInput(receiveInput_);
    if (!target) {
        publishLookup(LookupState::failed(inputMessage()));
        return;
    }
    publishLookup(LookupState::loading());
    setReceivePassword(QString());
    if (target->kind == ReceiveTarget::Kind::transfer) {
        fetchLookedUpTransfer(generation, target->text);
        return;
    }
    lookupTask_ = runTask([client = api(), code = target->text](std::stop_token stop) { return client.lookupCode(code, stop); },
                          [this, generation](Outcome<QString> outcome) {
                              if (generation != lookupGeneration_) return;
                              if (!outcome.ok()) return failLookup(generation, outcome.error);
                              fetchLookedUpTransfer(generation, *outcome.value);
                          });
}

void AppModel::fetchLookedUpTransfer(uint64_t generation, const QString& transferId) {
    // Made now, so the request carries the token as it is at this moment.
    lookupTask_ = runTask([client = api(), transferId](std::stop_token stop) { return client.fetchTransfer(transferId, stop); },
                          [this, generation](Outcome<TransferMeta> outcome) {
                              if (generation != lookupGeneration_) return;
                              lookupTask_.reset();
                              if (!outcome.ok()) return failLookup(generation, outcome.error);
                              publishLookup(LookupState::found(std::move(*outcome.value)));
                          });
}

void AppModel::failLookup(uint64_t generation, std::exception_ptr error) {
    if (generation != lookupGeneration_) return;
    lookupTask_.reset();
    publishLookup(LookupState::failed(lookupFailureText(error)));
}

void AppModel::publishLookup(LookupState state) { publish(lookup_, std::move(state), &AppModel::lookupChanged); }

}  // namespace fw
