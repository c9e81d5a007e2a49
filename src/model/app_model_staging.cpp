// Staging: the files gathered on the Send screen, their plan built off the main thread
// after every change of the list, and the limit check of a plan.
#include "model/app_model.h"

#include "text/byte_count.h"
#include "service/errors.h"
#include "text/isolated_text.h"
#include "transfer/file_names.h"

#include <QFile>
#include <QSet>

namespace fw {

namespace {

std::vector<std::filesystem::path> pathsOf(const QList<QUrl>& urls) {
    std::vector<std::filesystem::path> paths;
    paths.reserve(static_cast<size_t>(urls.size()));
    for (const QUrl& url : urls) paths.emplace_back(QFile::encodeName(url.toLocalFile()).toStdString());
    return paths;
}

}  // namespace

void AppModel::stage(const QList<QUrl>& urls, std::optional<bool> toSelf) {
    QList<QUrl> files;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) files.append(url);
    if (files.isEmpty()) return;  // only links: nothing changes, not even the tab

    setFocusedJobID(std::nullopt);
    QList<QUrl> next = staged_;
    // By a set, so that thousands of files opened at once cost in step with their number.
    QSet<QUrl> listed(next.cbegin(), next.cend());
    for (const QUrl& url : files)
        if (!listed.contains(url)) {
            listed.insert(url);
            next.append(url);
        }
    setStaged(std::move(next));

    if (toSelf) {
        SendOptions changed = options_;
        // Sending to one's own devices needs an account.
        changed.toSelf = *toSelf && isSignedIn();
        setOptions(std::move(changed));
    }
    setTab(AppTab::send);
}

void AppModel::unstage(const QUrl& url) {
    QList<QUrl> next = staged_;
    next.removeAll(url);
    setStaged(std::move(next));
}

void AppModel::replan() {
    if (planTask_) planTask_->cancel();
    ++planGeneration_;  // an older build that still runs will find itself outdated
    publish(stagedError_, std::nullopt, &AppModel::stagedErrorChanged);
    if (staged_.isEmpty()) {
        planTask_.reset();
        publish(stagedPlan_, std::nullopt, &AppModel::stagedPlanChanged);
        publish(planning_, false, &AppModel::planningChanged);
        return;
    }
    publish(planning_, true, &AppModel::planningChanged);
    buildStagedPlan(staged_);  // the previous plan stays until this build ends
}

void AppModel::buildStagedPlan(const QList<QUrl>& urls) {
    const uint64_t generation = planGeneration_;
    // The build reads only metadata but may walk a large folder: never on this thread.
    // It runs to its end even when a newer replan comes; its result is then dropped.
    planTask_ = runTask([paths = pathsOf(urls)](std::stop_token) { return SendPlan::build(paths); },
                        [this, generation](Outcome<SendPlan> outcome) {
                            if (generation != planGeneration_) return;
                            planTask_.reset();
                            publish(planning_, false, &AppModel::planningChanged);
                            if (outcome.ok()) {
                                publish(stagedPlan_, std::move(outcome.value), &AppModel::stagedPlanChanged);
                                publish(stagedError_, std::nullopt, &AppModel::stagedErrorChanged);
                            } else {
                                publish(stagedPlan_, std::nullopt, &AppModel::stagedPlanChanged);
                                publish(stagedError_, std::optional(errorText(outcome.error)),
                                        &AppModel::stagedErrorChanged);
                            }
                        });
}

void AppModel::chooseFiles(std::optional<bool> toSelf) {
    if (!filePicker_) return;
    const std::optional<QList<QUrl>> chosen =
        filePicker_(QStringLiteral("Choose"), QStringLiteral("Choose files or folders to send"));
    if (chosen) stage(*chosen, toSelf);
}

void AppModel::pasteFiles() {
    const std::vector<QUrl> files = platform_.clipboard ? platform_.clipboard->fileURLs() : std::vector<QUrl>{};
    if (files.empty()) {
        setNotice(QStringLiteral("Copy files in the file manager (Ctrl+C), then paste them here."));
        return;
    }
    stage(QList<QUrl>(files.begin(), files.end()), std::nullopt);
}

std::optional<QString> AppModel::limitMessage(const SendPlan& plan, bool toSelf) const {
    if (toSelf && !isSignedIn()) return QStringLiteral("Sign in to send files to your devices.");
    const int64_t maxBytes = limits().maxBytes;
    if (plan.size <= maxBytes) return std::nullopt;
    const QString ending = isSignedIn() ? QStringLiteral(" on your plan.")
                                        : QStringLiteral(" without an account. Sign in for free to send up to 2 GB.");
    return isolated(displayedName(plan.name)) + QStringLiteral(" is ") + formatByteCount(plan.size) + QStringLiteral("; the limit is ") +
           formatByteCount(maxBytes) + QStringLiteral(" per transfer") + ending;
}

std::optional<QString> AppModel::limitMessage(int64_t size, bool toSelf) const {
    SendPlan unnamed;
    unnamed.name = QStringLiteral("This transfer");
    unnamed.size = size;
    return limitMessage(unnamed, toSelf);
}

}  // namespace fw
