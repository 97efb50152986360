// How long the piano roll takes to paint a song of 10,000 notes, against the 16 ms of
// a display frame: at the first zoom (a few bars in view), while it scrolls, with the
// playing position moving, and zoomed out until the whole song is in view (every bar
// visible, the worst case).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QScrollBar>
#include <memory>
#include <string>
#include <vector>

#include "app/PianoRoll.h"

namespace {

constexpr int kNotes = 10'000;

// A melody over three octaves with lengths of a sixteenth to a half, a rest now and
// then, eight notes a line.
std::shared_ptr<const lyrane::Timeline> Song() {
    const char* names[] = {"c", "d", "e", "f", "g", "a", "b", "C", "D", "F", "G", "A"};
    const int lengths[] = {96, 48, 48, 24, 24, 192, 96, 48};
    std::vector<std::string> lines;
    std::string line;
    for (int i = 0; i < kNotes; ++i) {
        if (i % 37 == 36) line += "P048 ";
        line += std::string(names[(i * 5) % 12]) + std::to_string(3 + (i / 7) % 3) +
                std::to_string(lengths[i % 8]) + " ";
        if (i % 8 == 7) {
            lines.push_back(line);
            line.clear();
        }
    }
    return std::make_shared<const lyrane::Timeline>(lines);
}

struct Roll {
    Roll() {
        roll.resize(800, 400);
        roll.setTimeline(Song());
        roll.setAttribute(Qt::WA_DontShowOnScreen);
        roll.show();
        image = QImage(roll.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    void paint() { roll.viewport()->render(&image); }

    lyrane::PianoRoll roll;
    QImage image;
};

void BM_PaintAtFirstZoom(benchmark::State& state) {
    Roll r;
    QScrollBar* h = r.roll.horizontalScrollBar();
    h->setValue(h->maximum() / 2);
    for (auto _ : state) r.paint();
}
BENCHMARK(BM_PaintAtFirstZoom)->Unit(benchmark::kMillisecond);

void BM_PaintWhileScrolling(benchmark::State& state) {
    Roll r;
    QScrollBar* h = r.roll.horizontalScrollBar();
    for (auto _ : state) {
        h->setValue((h->value() + 37) % h->maximum());
        r.paint();
    }
}
BENCHMARK(BM_PaintWhileScrolling)->Unit(benchmark::kMillisecond);

void BM_PaintFollowingPlayback(benchmark::State& state) {
    Roll r;
    const auto& tokens = r.roll.timeline().tokens();
    std::int64_t tick = 0;
    for (auto _ : state) {
        // A frame of playback at 120 beats a minute: about three ticks.
        tick = (tick + 3) % r.roll.timeline().totalTicks();
        r.roll.setPlayback(tick, r.roll.timeline().tokenAtTick(tick));
        r.paint();
    }
    benchmark::DoNotOptimize(tokens.data());
}
BENCHMARK(BM_PaintFollowingPlayback)->Unit(benchmark::kMillisecond);

void BM_PaintWholeSongInView(benchmark::State& state) {
    Roll r;
    const double fit = double(r.roll.viewport()->width() - lyrane::PianoRoll::kKeyWidth) /
                       double(r.roll.timeline().totalTicks() + lyrane::PianoRoll::kTicksPerBar);
    r.roll.setZoom(fit);
    r.roll.horizontalScrollBar()->setValue(0);
    for (auto _ : state) r.paint();
    state.counters["zoom"] = r.roll.zoom();
}
BENCHMARK(BM_PaintWholeSongInView)->Unit(benchmark::kMillisecond);

}  // namespace
