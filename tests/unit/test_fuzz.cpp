// The loader against damaged game data: truncated at every byte and randomly mutated.
// Every outcome must be a clean success, a reported failure or EStreamError, with no
// allocation larger than the data can justify.
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

#include "data/Support_Stream.h"
#include "game/Game_Startup.h"
#include "TestSupport.h"

namespace {
std::atomic<size_t> g_largestAllocation{0};
}

// Counts the largest single allocation of the whole test program.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
    size_t seen = g_largestAllocation.load(std::memory_order_relaxed);
    while (size > seen && !g_largestAllocation.compare_exchange_weak(seen, size)) {
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

struct RFuzzGame : RTestGame {
    RTempDirectory tempDirCopy = game.files.tempDir;
};

namespace {

// Loads game data that starts right after the magic number; true when it loaded.
bool TryLoad(RFuzzGame& t, const std::vector<uint8_t>& data) {
    RGame game;
    game.graphics.dialogs = &t.dialogs;
    game.files.tempDir = t.tempDirCopy;
    CStream s(data);
    try {
        return ReadHeaderAndSettings(game, s);
    } catch (const EStreamError&) {
        return false;
    }
}

}  // namespace

TEST(LoaderFuzz, TruncatedAtEveryByte) {
    RFuzzGame t;
    std::vector<uint8_t> data = GameDataBytes(FullGameContent());
    data.erase(data.begin(), data.begin() + 4);  // the magic
    ASSERT_TRUE(TryLoad(t, data));
    g_largestAllocation = 0;
    for (size_t n = 0; n < data.size(); ++n)
        EXPECT_FALSE(TryLoad(t, std::vector<uint8_t>(data.begin(), data.begin() + static_cast<long>(n)))) << n;
    EXPECT_LT(g_largestAllocation.load(), 4u << 20);
}

TEST(LoaderFuzz, RandomMutations) {
    RFuzzGame t;
    std::vector<uint8_t> seed = GameDataBytes(FullGameContent());
    seed.erase(seed.begin(), seed.begin() + 4);
    std::mt19937 rng(20261213);
    const int32_t nasty[] = {0, -1, 1, 0x7FFFFFFF, static_cast<int32_t>(0x80000000), 800, 700, 500, 1 << 20};
    int loaded = 0;
    g_largestAllocation = 0;
    for (int iter = 0; iter < 10000; ++iter) {
        std::vector<uint8_t> d = seed;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits && !d.empty(); ++e) {
            size_t at = rng() % d.size();
            switch (rng() % 4) {
                case 0: d[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
                case 1: d[at] = static_cast<uint8_t>(rng()); break;
                case 2:
                    if (at + 4 <= d.size()) {
                        int32_t v = nasty[rng() % (sizeof nasty / sizeof nasty[0])];
                        for (int k = 0; k < 4; ++k) d[at + k] = static_cast<uint8_t>(uint32_t(v) >> (8 * k));
                    }
                    break;
                default: d.resize(at); break;
            }
        }
        loaded += TryLoad(t, d);
    }
    // Most mutations land in the scrambled body, where any change is noticed or harmless.
    EXPECT_LT(loaded, 10000);
    EXPECT_LT(g_largestAllocation.load(), 16u << 20);
}
