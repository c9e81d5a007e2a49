#include "support/service_fixture.h"

#include <cstdlib>

namespace fw::test {

fw::local::LocalService& localService() {
    // Stopped at exit, which also removes its storage folder.
    static fw::local::LocalService service;
    static const bool pointed = setenv("FERRYWELL_SERVICE_URL", service.baseURL().c_str(), 1) == 0;
    (void)pointed;
    return service;
}

void ServiceTest::SetUp() { localService().reset(); }

}  // namespace fw::test
