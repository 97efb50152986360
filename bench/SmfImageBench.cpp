// Cost of BuildSmfImage against the number of notes; it should grow linearly.
#include <benchmark/benchmark.h>

#include <string>

#include "song/SmfImage.h"

namespace {

// A song of the given number of notes, four to an event line, with a comment line
// every sixteen lines, as a typed song would have.
lyrane::Song MakeSong(long notes) {
    lyrane::Song song;
    song.titleLines = {"Benchmark"};
    song.tone = "19";
    song.tempo = "120";
    const char* const kLine = "c496 d496 e4192 P048";
    for (long i = 0; i < notes / 4; ++i) {
        if (i % 16 == 0) song.eventLines.push_back("/ verse");
        song.eventLines.push_back(kLine);
    }
    for (long i = 0; i < notes % 4; ++i) song.eventLines.push_back("G596");
    return song;
}

void BM_BuildSmfImage(benchmark::State& state) {
    const lyrane::Song song = MakeSong(state.range(0));
    for (auto _ : state) {
        auto image = lyrane::BuildSmfImage(song);
        benchmark::DoNotOptimize(image);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_BuildSmfImage)
    ->Arg(600)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

}  // namespace
