#pragma once
// Whether the application is the active one, from Qt's application state.

#include "platform/desktop_services.h"

namespace fw {

class QtAppActivity : public AppActivity {
    Q_OBJECT
public:
    explicit QtAppActivity(QObject* parent = nullptr);
    bool isActive() const override;

private:
    bool wasActive_ = false;
};

}  // namespace fw
