// The built-in constants of the language, in registration order.
#pragma once

#include <cstddef>

struct RBuiltinConstant {
    const char* name;
    double value;
};

extern const RBuiltinConstant kBuiltinConstants[];
extern const size_t kBuiltinConstantCount;
