/*
 * Puts chosen values straight into an AppModel so that a widget test can look at the result. Each
 * setter hands publish() three matching things: a field, its new value and the signal for that
 * field. The setters are independent of one another, so a test has to build a consistent
 * combination itself, such as staged files with their plan. Each one announces at once, so a
 * connected view also passes through the states between two calls.
 */
#pragma once
// Widget tests put the model into the states a view shows, without running the workflows
// that lead there. Each setter writes one published property and announces it as the
// model itself would (its own change signal, then changed()).

#include "model/app_model.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace fw {

// Fields and signals are named directly, so renaming one in AppModel breaks the build here instead
// of leaving a test without effect.
class ViewTestAccess {
public:
    static void setTab(AppModel& m, std::optional<AppTab> v) { m.publish(m.tab_, std::move(v), &AppModel::tabChanged); }
    // Goes to the model's property only; unlike ModelTest::addSignedInAccount, it doesn't itself
    // put the token in the fake token store.
    static void setToken(AppModel& m, std::optional<QString> v) {
        m.publish(m.token_, std::move(v), &AppModel::tokenChanged);
    }
    static void setMe(AppModel& m, std::optional<MeResponse> v) { m.publish(m.me_, std::move(v), &AppModel::meChanged); }
    static void setSignIn(AppModel& m, std::optional<SignInState> v) {
        m.publish(m.signIn_, std::move(v), &AppModel::signInChanged);
    }
    static void setNotice(AppModel& m, std::optional<QString> v) {
        m.publish(m.notice_, std::move(v), &AppModel::noticeChanged);
    }
    static void setUpdate(AppModel& m, std::optional<UpdateInfo> v) {
        m.publish(m.update_, std::move(v), &AppModel::updateChanged);
    }
    static void setStaged(AppModel& m, QList<QUrl> v) { m.publish(m.staged_, std::move(v), &AppModel::stagedChanged); }
    static void setStagedPlan(AppModel& m, std::optional<SendPlan> v) {
        m.publish(m.stagedPlan_, std::move(v), &AppModel::stagedPlanChanged);
    }
    static void setStagedError(AppModel& m, std::optional<QString> v) {
        m.publish(m.stagedError_, std::move(v), &AppModel::stagedErrorChanged);
    }
    static void setPlanning(AppModel& m, bool v) { m.publish(m.planning_, v, &AppModel::planningChanged); }
    static void setLookup(AppModel& m, LookupState v) { m.publish(m.lookup_, std::move(v), &AppModel::lookupChanged); }
    // Jobs are not started: they stay in the state the test gives them.
    static void setJobs(AppModel& m, std::vector<SendJobPtr> v) { m.publish(m.jobs_, std::move(v), &AppModel::jobsChanged); }
    // The id isn't checked against the jobs given to setJobs; nullopt leaves no job focused.
    static void setFocusedJobID(AppModel& m, std::optional<QUuid> v) {
        m.publish(m.focusedJobID_, std::move(v), &AppModel::focusedJobIDChanged);
    }
    // Adds to the downloads where the other setters replace their whole value. The map is copied
    // first because publish() takes a complete new value. Two jobs with different ids end up side
    // by side, while a second job with the same id takes the first one's place. The job must not
    // be null, since its id is the key.
    static void setDownload(AppModel& m, const DownloadJobPtr& job) {
        std::map<QString, DownloadJobPtr> downloads = m.downloads_;
        downloads[job->id] = job;
        m.publish(m.downloads_, std::move(downloads), &AppModel::downloadsChanged);
    }
    static void setInbox(AppModel& m, std::vector<TransferMeta> v) {
        m.publish(m.inbox_, std::move(v), &AppModel::inboxChanged);
    }
    static void setInboxError(AppModel& m, std::optional<QString> v) {
        m.publish(m.inboxError_, std::move(v), &AppModel::inboxErrorChanged);
    }
    static void setInboxUpdated(AppModel& m, std::optional<QDateTime> v) {
        m.publish(m.inboxUpdated_, std::move(v), &AppModel::inboxUpdatedChanged);
    }
    static void setSeenInbox(AppModel& m, QSet<QString> v) {
        m.publish(m.seenInbox_, std::move(v), &AppModel::seenInboxChanged);
    }
    static void setHistory(AppModel& m, std::vector<HistoryEntry> v) {
        m.publish(m.history_, std::move(v), &AppModel::historyChanged);
    }
    // Takes a list of transfers, as setInbox does, but for a property of its own; the MeResponse
    // goes through setMe.
    static void setAccount(AppModel& m, std::vector<TransferMeta> v) {
        m.publish(m.account_, std::move(v), &AppModel::accountChanged);
    }
    static void setAccountLoading(AppModel& m, bool v) {
        m.publish(m.accountLoading_, v, &AppModel::accountLoadingChanged);
    }
    static void setAccountError(AppModel& m, std::optional<QString> v) {
        m.publish(m.accountError_, std::move(v), &AppModel::accountErrorChanged);
    }
};

}  // namespace fw
