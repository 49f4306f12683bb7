// kelvra-image-compare EXPECTED ACTUAL TOLERANCE: compares two pictures pixel by pixel.
// Status 0 when they have the same size and no channel of any pixel differs by more than
// TOLERANCE; otherwise 1, with the first pixel that differs and the count written to
// standard error. A missing or unreadable picture is status 2.
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "resources/BM32_Bitmap.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: kelvra-image-compare EXPECTED ACTUAL TOLERANCE\n", stderr);
        return 2;
    }
    TBitmap32 expected, actual;
    for (auto [path, image] : {std::pair{argv[1], &expected}, std::pair{argv[2], &actual}})
        if (!image->LoadFromFile(path)) {
            std::fprintf(stderr, "kelvra-image-compare: cannot read '%s'\n", path);
            return 2;
        }
    const int tolerance = std::atoi(argv[3]);
    if (expected.width != actual.width || expected.height != actual.height) {
        std::fprintf(stderr, "kelvra-image-compare: size %dx%d, expected %dx%d\n", actual.width, actual.height,
                     expected.width, expected.height);
        return 1;
    }
    long differing = 0;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            const uint32_t e = expected.Pixel(x, y), a = actual.Pixel(x, y);
            int worst = 0;
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int((e >> shift) & 255) - int((a >> shift) & 255)));
            if (worst <= tolerance) continue;
            if (differing++ == 0)
                std::fprintf(stderr, "kelvra-image-compare: pixel (%d, %d) is %08X, expected %08X\n", x, y, a, e);
        }
    if (differing) std::fprintf(stderr, "kelvra-image-compare: %ld pixels differ\n", differing);
    return differing ? 1 : 0;
}
