// Opening a large song file in the main window (offscreen), from the command to the
// window drawn again: the time the window is unresponsive. Shapes: one long title line,
// one long event line, many short event lines, up to the largest file the window opens
// (1 MiB); and a file of the largest size the reader takes (64 MiB), which the window
// refuses. The yardstick: about two seconds at most.
//
//   window_open_bench [--benchmark_filter=...]   (sizes in KiB as the argument)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/TMainform.h"
#include "app/WindowLimits.h"
#include "platform/ScriptedDialogs.h"
#include "playback/MediaPlayer.h"
#include "support/RecordingPlayer.h"

namespace {

enum Shape { LongTitle, LongEventLine, ShortEventLines };

// A song file of the given size in all.
std::string SongOf(Shape shape, std::size_t bytes) {
    const std::string hyphens(57, '-');
    const std::string head = "LYRANE Ver. 1.00 DATA\r\n)TR" + hyphens + "\r\n";
    const std::string middle =
        ")TN" + hyphens + "\r\n0\r\n)TP" + hyphens + "\r\n120\r\n)EV" + hyphens + "\r\n";
    const std::size_t room = bytes - head.size() - middle.size() - 2;
    const std::string pattern = "c496 d496 e496 f496 g496 a496 b496 P096 ";
    std::string body;
    body.reserve(room);
    while (body.size() < room) body += pattern;
    body.resize(room);
    if (shape == ShortEventLines) {
        // Lines of 58 bytes and their CR LF.
        for (std::size_t at = 58; at + 2 < body.size(); at += 60) {
            body[at] = '\r';
            body[at + 1] = '\n';
        }
    }
    body += "\r\n";
    if (shape == LongTitle) return head + body + middle;
    return head + middle + body;
}

void BM_OpenInTheWindow(benchmark::State& state, Shape shape) {
    const std::size_t bytes = std::size_t(state.range(0)) * 1024;
    const std::string path =
        (std::filesystem::temp_directory_path() / "lyrane-window-open-bench.lrn").string();
    std::ofstream(path, std::ios::binary) << SongOf(shape, bytes);
    bool rightOutcome = true;
    for (auto _ : state) {
        state.PauseTiming();
        lyrane::ScriptedDialogs dialogs;
        lyrane::test::RecordingPlayer player;
        auto form = std::make_unique<lyrane::TMainform>(dialogs, player);
        form->setExitFunction([](int) {});
        form->show();
        QApplication::processEvents();
        state.ResumeTiming();
        form->OpenSongFile(path);
        // Until it is drawn again with the song in it.
        const QPixmap shown = form->grab();
        QApplication::processEvents();
        benchmark::DoNotOptimize(shown);
        state.PauseTiming();
        rightOutcome = rightOutcome &&
                       (form->songFileName() == path) == (bytes <= lyrane::kWindowSongFileBytes);
        form.reset();
        state.ResumeTiming();
    }
    if (!rightOutcome) state.SkipWithError("opened a file beyond the limit, or refused one within");
    std::filesystem::remove(path);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

// Up to the window's limit, then the reader's.
void Sizes(benchmark::internal::Benchmark* b) {
    for (int kib : {16, 64, 256, 1024, 1025, 64 * 1024}) b->Arg(kib);
    b->Unit(benchmark::kMillisecond)->Iterations(1);
}
BENCHMARK_CAPTURE(BM_OpenInTheWindow, LongTitle, LongTitle)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_OpenInTheWindow, LongEventLine, LongEventLine)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_OpenInTheWindow, ShortEventLines, ShortEventLines)->Apply(Sizes);

}  // namespace
