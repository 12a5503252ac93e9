#pragma once

#include <stdexcept>
#include <string>

namespace velmora::render
{
// Anything that stops a render: a bad option, an unreadable input, an output
// that cannot be written. The message is one line naming the problem; main
// prints it and exits with status 2.
struct RenderError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};
}
