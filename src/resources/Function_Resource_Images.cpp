#include "resources/Function_Resource_Images.h"

void RegisterImageResourceFunctions() {}
