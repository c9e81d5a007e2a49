// Sends in one step, without staging: the tray panel's drop zones, drops meant for the
// user's own devices, and the file manager's "get a link" and "send to my devices".
#include "model/app_model.h"

#include "service/errors.h"
#include "text/isolated_text.h"
#include "transfer/file_names.h"

#include <QFile>

namespace fw {

void AppModel::sendNow(const QList<QUrl>& urls, bool toSelf, SendJob::Origin origin) {
    if (toSelf && !token_) {
        if (platform_.notifications)
            platform_.notifications->post(QStringLiteral("Sign in to send to your devices"),
                                          QStringLiteral("Open Ferrywell and sign in, then try again."), std::nullopt,
                                          false);
        showMainWindow(AppTab::devices);
        return;
    }
    quickSend(urls, toSelf, origin);
}

void AppModel::quickSend(const QList<QUrl>& urls, bool toSelf, SendJob::Origin origin) {
    std::vector<std::filesystem::path> paths;
    for (const QUrl& url : urls) paths.emplace_back(QFile::encodeName(url.toLocalFile()).toStdString());
    const auto refuse = [this](const QString& title, const QString& text) {
        if (platform_.notifications) platform_.notifications->post(title, text, std::nullopt, false);
        setNotice(text);
    };
    // The plan reads the files' metadata and may walk a large folder: never on this thread.
    runTask([paths = std::move(paths)](std::stop_token) { return SendPlan::build(paths); },
            [this, toSelf, origin, refuse](Outcome<SendPlan> outcome) {
                if (!outcome.ok()) return refuse(QStringLiteral("Couldn't send"), errorText(outcome.error));
                if (const std::optional<QString> refusal = limitMessage(*outcome.value, toSelf))
                    return refuse(QStringLiteral("Couldn't send ") + isolated(displayedName(outcome.value->name)),
                                  *refusal);
                // Default options: the staged files and the Send screen's choices stay as they are.
                SendOptions options;
                options.expiresIn = defaultExpiry();
                options.maxDownloads = 0;
                options.toSelf = toSelf;
                startJob(std::move(*outcome.value), std::move(options), origin);
            });
}

}  // namespace fw
