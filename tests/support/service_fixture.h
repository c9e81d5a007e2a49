#pragma once
// Tests that talk to the local test service share one server per test process: the
// client's service origin is fixed at its first use, so the server starts first and
// FERRYWELL_SERVICE_URL points at it before any request is built.

#include "local_service.h"

#include <gtest/gtest.h>

namespace fw::test {

// The process's local service, started on first use.
fw::local::LocalService& localService();

// A fixture that gives each test a service in its starting state, with libcurl set up
// before the first request and any background abort of the test finished before the
// next test starts (so it never lands in the next test's request log).
class ServiceTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;
    fw::local::LocalService& service() { return localService(); }
};

}  // namespace fw::test
