#pragma once

#include <stdexcept>

namespace platform {

// A run-time error of the platform layer, as the form runtime raises them.
class RuntimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace platform
