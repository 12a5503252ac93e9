#pragma once

#include <memory>

namespace testsupport
{
// What a test program sets up before the framework starts and takes down after
// it stops (a home of its own, X atoms, a quiet libjack): the program defines
// makeTestEnvironment to return it; without a definition there is none.
struct TestEnvironment
{
    virtual ~TestEnvironment() = default;
};

std::unique_ptr<TestEnvironment> makeTestEnvironment();
}
