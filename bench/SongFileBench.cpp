// ReadSongFile on the largest song file it takes: 102 title lines and 652 event lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "song/MemoryEditor.h"
#include "song/SongFile.h"

namespace {

// Every tenth event line, from index 0 on, is a comment: 66 of 652, leaving 586 lines of notes.
std::string LargestFile() {
    lyrane::Song song;
    for (int i = 0; i < lyrane::kMaxTitleLines; ++i) song.titleLines.push_back("Title line");
    song.tone = "19";
    song.tempo = "120";
    for (int i = 0; i < lyrane::kMaxEventLines; ++i) {
        song.eventLines.push_back(i % 10 == 0 ? "/ a comment line" : "c496 d496 e4192 P096");
    }
    return lyrane::SongFileText(song);
}

void BM_ReadSongFile652Events(benchmark::State& state) {
    std::string file = LargestFile();
    for (auto _ : state) {
        // A new window for each pass, so none loads over the last one's song; building it is timed
        // too.
        lyrane::MemorySongWindow window;
        // The stream reads the string's own buffer, so no disk time is counted; fmemopen takes a
        // non-const pointer, hence the non-const file.
        std::FILE* stream = ::fmemopen(file.data(), file.size(), "rb");
        const int result = lyrane::ReadSongFile(window, stream);
        if (result != 0) state.SkipWithError("the file did not load");
        benchmark::DoNotOptimize(window);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ReadSongFile652Events);

}  // namespace
