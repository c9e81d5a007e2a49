#pragma once
// The sign-in token as one Secret Service item (libsecret): attributes service
// "com.quorvex.ferrywell.desktop" and account "ferrywell-token", label "Ferrywell sign-in",
// the token's UTF-8 bytes as the secret. There is no other place the token is kept.
//
// libsecret's calls block on D-Bus and on a locked or hung daemon, so every call runs on
// one worker thread of the store's own, in call order, and the caller waits for it at most
// `bound`: past that, load gives none and save false, while the call itself still runs in
// its turn (a delete queued after a save always lands after it).

#include "platform/desktop_services.h"
#include "platform/serial_worker.h"

#include <chrono>
#include <future>
#include <optional>

namespace fw {

class SecretTokenStore : public TokenStore {
public:
    explicit SecretTokenStore(std::chrono::milliseconds bound = std::chrono::seconds(3));

    // Starts the lookup that the next load() answers with, so that its D-Bus round trips
    // run while the caller does other work; a save or remove before that load drops it.
    // Call load, save, remove and readAhead from one thread.
    void readAhead();

    std::optional<QString> load() override;
    bool save(const QString& token) override;
    void remove() override;

    // Waits until every call made so far has run, at most bound; true when they all did.
    bool waitUntilIdle(std::chrono::milliseconds bound);

private:
    std::chrono::milliseconds bound_;
    SerialWorker worker_;
    std::optional<std::shared_future<std::optional<QString>>> ahead_;
};

}  // namespace fw
