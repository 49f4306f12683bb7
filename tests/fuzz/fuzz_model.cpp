// libFuzzer target: the text form of 3D models, read by d3d_model_load.
#include <string>

#include "graphics/Graphics_3D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    C3DModel model;
    if (ReadModelText(std::string(reinterpret_cast<const char*>(data), size), model)) ModelText(model);
    return 0;
}
