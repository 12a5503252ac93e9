#pragma once

#include <cstddef>

namespace velmora::test
{
// Number of global operator new calls so far in this test executable; the
// replacement lives in CountingNew.cpp. Compare two readings around the code
// under test.
std::size_t allocationCount() noexcept;
}
