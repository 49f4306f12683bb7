// The game's constants, defined at preparation.
#pragma once

#include <string>

struct RLanguage;

// Defines one constant from its value text; false with the reason in `problem` when not.
bool DefineConstant(RLanguage& language, const std::string& name, const std::string& valueText,
                    std::string* problem = nullptr);
