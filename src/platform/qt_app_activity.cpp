#include "platform/qt_app_activity.h"

#include <QGuiApplication>

namespace fw {

QtAppActivity::QtAppActivity(QObject* parent) : AppActivity(parent), wasActive_(isActive()) {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        const bool active = state == Qt::ApplicationActive;
        // Only the step from inactive to active counts, not a repeated report.
        if (active && !wasActive_) emit becameActive();
        wasActive_ = active;
    });
}

bool QtAppActivity::isActive() const { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

}  // namespace fw
