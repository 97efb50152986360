// Play to the first note reaching the synthesizer (the synthesizer already started,
// the silent output, real time), and offline rendering against real time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "playback/FluidMediaPlayer.h"
#include "playback/Renderer.h"
#include "song/AtomicFile.h"
#include "song/SmfImage.h"

#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

lyrane::Bytes Melody(int quarters, const char* bpm) {
    lyrane::Song song;
    song.titleLines = {"Benchmark"};
    song.tone = "0";
    song.tempo = bpm;
    const char* const kLine = "c496 d496 e496 f496";
    for (int i = 0; i < quarters / 4; ++i) song.eventLines.push_back(kLine);
    return *lyrane::BuildSmfImage(song);
}

void BM_PlayToFirstNote(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    lyrane::FluidMediaPlayer player(
        lyrane::StartSynthesizer({.soundfont = {}, .output = lyrane::AudioOutput::Silent}));
    player.load(Melody(16, "120"));
    int n = 0;
    for (auto _ : state) {
        // A click comes at any moment of the output's cycle, not just after a buffer.
        std::this_thread::sleep_for(std::chrono::microseconds(++n * 2371 % 6000));
        const auto before = player.noteOnsSent();
        const auto start = Clock::now();
        player.play();
        while (player.noteOnsSent() == before) std::this_thread::yield();
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        player.stop();
        player.rewind();
    }
}
BENCHMARK(BM_PlayToFirstNote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// The whole of the window's Play below its buttons: a private file in the temporary
// folder, the image written beside it and renamed over it, the file loaded into the
// player, play, the file removed; until the first note reaches the synthesizer.
void BM_PlayThroughFileToFirstNote(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    lyrane::FluidMediaPlayer player(
        lyrane::StartSynthesizer({.soundfont = {}, .output = lyrane::AudioOutput::Silent}));
    const lyrane::Bytes image = Melody(16, "120");
    const char* folder = std::getenv("TMPDIR");
    const std::string pattern =
        std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
        "/lyrane-bench-XXXXXX.mid";
    int n = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::microseconds(++n * 2371 % 6000));
        const auto before = player.noteOnsSent();
        const auto start = Clock::now();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
        if (fd < 0) {
            state.SkipWithError("no temporary file");
            return;
        }
        ::close(fd);
        auto file = lyrane::ReplacingFile::create(name.data());
        if (!file || !file->commit(image)) {
            ::unlink(name.data());
            state.SkipWithError("the file cannot be written");
            return;
        }
        player.setFileName(name.data());
        player.open();
        player.play();
        ::unlink(name.data());
        while (player.noteOnsSent() == before) std::this_thread::yield();
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        player.stop();
    }
}
BENCHMARK(BM_PlayThroughFileToFirstNote)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

// Two minutes of music (a minute of quarters at 120, played twice), synthesizer start
// and soundfont load included. x_realtime: seconds of music rendered per second.
void BM_RenderOffline(benchmark::State& state) {
    // Takes the sound and throws it away: the rendering alone is measured.
    struct Discard : lyrane::SampleSink {
        bool start(int) override { return true; }
        bool write(std::span<const std::int16_t> samples) override {
            benchmark::DoNotOptimize(samples.data());
            return true;
        }
    } sink;
    const lyrane::Bytes image = Melody(120, "120");
    double musicSeconds = 0;
    for (auto _ : state) {
        const auto rendering =
            lyrane::RenderSong(image, {.playbacks = 2, .soundfont = {}, .maxSeconds = 3600}, sink);
        if (!rendering) {
            state.SkipWithError(rendering.error().reason.c_str());
            return;
        }
        musicSeconds += static_cast<double>(rendering->frames) / rendering->sampleRate;
    }
    state.counters["x_realtime"] = benchmark::Counter(musicSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderOffline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
