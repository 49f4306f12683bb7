// The built-in constants of every module, in registration order: the game gives them to
// the language.
#pragma once

#include <cstddef>

#include "code/Code_Constant.h"

extern const RBuiltinConstant kBuiltinConstants[];
extern const size_t kBuiltinConstantCount;
