// Loading speed of the game data: unscrambling the body and reading primitives.
#include <benchmark/benchmark.h>

#include <array>
#include <numeric>
#include <random>

#include "data/Support_Stream.h"

// Times the decoding of a body of range(0) bytes. The fixed seed makes the data and the byte table
// the same on every run, and scrambling is done once, outside the timed loop.
static void BM_UnscrambleBody(benchmark::State& state) {
    std::mt19937 rng(1);
    CStream plain;
    for (int64_t i = 0; i < state.range(0); ++i) plain.WriteByte(static_cast<uint8_t>(rng()));
    std::array<uint8_t, 256> table;
    std::iota(table.begin(), table.end(), 0);
    std::shuffle(table.begin(), table.end(), rng);
    CStream stored;
    ScrambleBody(stored, plain, table, {}, {});
    for (auto _ : state) {
        // Rewinds the stored stream so each iteration unscrambles the whole body again.
        stored.Seek(0);
        CStream body = UnscrambleBody(stored);
        benchmark::DoNotOptimize(body.Data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnscrambleBody)->Arg(1 << 20)->Arg(16 << 20);

static void BM_ReadInts(benchmark::State& state) {
    CStream s;
    // The sum of 0 to 1048575 is about 5.5e11, past 32 bits, hence the 64-bit total.
    for (int i = 0; i < 1 << 20; ++i) s.WriteInt(i);
    for (auto _ : state) {
        s.Seek(0);
        int64_t sum = 0;
        for (int i = 0; i < 1 << 20; ++i) sum += s.ReadInt();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_ReadInts);
