// The unary and binary operators of the language.
#pragma once

#include <cstdint>

#include "code/Variable_Class.h"

struct RGame;
class CCode;

// Replace the value (the left operand) by the result; false after recording the error
// at `position` of `code`.
bool UnaryOperation(RGame& game, const CCode& code, int32_t position, int32_t op, RValue& value);
bool BinaryOperation(RGame& game, const CCode& code, int32_t position, int32_t op, RValue& left, const RValue& right);

