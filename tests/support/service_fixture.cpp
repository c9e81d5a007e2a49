#include "support/service_fixture.h"

#include <cstdlib>

namespace fw::test {

fw::local::LocalService& localService() {
    static fw::local::LocalService* service = [] {
        auto* s = new fw::local::LocalService();  // lives until exit; requests may still be draining
        setenv("FERRYWELL_SERVICE_URL", s->baseURL().c_str(), 1);
        return s;
    }();
    return *service;
}

void ServiceTest::SetUp() { localService().reset(); }

}  // namespace fw::test
