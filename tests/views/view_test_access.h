#pragma once
// Puts the model's published state into the states a view test needs, announcing each
// change the way the model's own workflows do.

#include "model/app_model.h"

namespace fw {

class ViewTestAccess {
public:
    static void setToken(AppModel& m, std::optional<QString> token) {
        m.publish(m.token_, std::move(token), &AppModel::tokenChanged);
    }
    static void setMe(AppModel& m, std::optional<MeResponse> me) { m.publish(m.me_, std::move(me), &AppModel::meChanged); }
    static void setSignIn(AppModel& m, std::optional<SignInState> state) {
        m.publish(m.signIn_, std::move(state), &AppModel::signInChanged);
    }
    static void setUpdate(AppModel& m, std::optional<UpdateInfo> info) {
        m.publish(m.update_, std::move(info), &AppModel::updateChanged);
    }
    static void setJobs(AppModel& m, std::vector<SendJobPtr> jobs) {
        m.publish(m.jobs_, std::move(jobs), &AppModel::jobsChanged);
    }
};

}  // namespace fw
