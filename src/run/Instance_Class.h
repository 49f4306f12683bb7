// CInstance: one instance of an object in the running room.
#pragma once

#include <cstdint>

#include "code/Variable_Class.h"

class CInstance {
public:
    CInstance() = default;
    CInstance(int32_t id_, int32_t objectIndex_) : id(id_), objectIndex(objectIndex_) {}

    int32_t id = 0;
    int32_t objectIndex = 0;
    bool marked = false;  // destroyed, removed at the end of the step
    CVariableList variables;
};
