// How far the follow highlight is from the sound over a long song: the real window
// plays a ten-minute song on the silent output (the synthesizer in real time), the
// piano roll open beside it. The synthesizer reports each note-on as it renders it;
// the window reports each change of the highlighted token; both are stamped on one
// clock. The yardstick is a display frame, 16 ms.
//
// follow_drift_bench [MINUTES]   (10 by default)
//
// Figures:
//   sound to highlight: for each note, from its note-on to the highlight reaching it;
//   frames: sampled at 60 Hz, how far the token highlighted then is from the note
//     sounding then (0 when it is that note; behind: since the next note began; ahead:
//     until the highlighted note begins);
//   drift: the same in the first and in the last minute.
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/PlaybackTools.h"
#include "app/TMainform.h"
#include "platform/Application.h"
#include "platform/QtMediaPlayer.h"
#include "platform/ScriptedDialogs.h"

namespace {

using Clock = std::chrono::steady_clock;
using lyrane::Timeline;
using lyrane::TimelineToken;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Quarters, eighths, sixteenths and halves over two octaves, a rest now and then, at
// 120 beats a minute until the given minutes are full.
std::vector<std::string> Song(int minutes) {
    const char* names[] = {"c", "d", "e", "f", "g", "a", "b", "C", "F", "G"};
    const int lengths[] = {48, 24, 24, 12, 12, 48, 96, 24, 24, 48};
    const std::int64_t total = std::int64_t(minutes) * 60 * 192;  // 192 ticks a second
    std::vector<std::string> lines;
    std::string line;
    std::int64_t tick = 0;
    for (int i = 0; tick < total; ++i) {
        const int length = lengths[i % 10];
        if (i % 29 == 28)
            line += "P048 ";
        else
            line += std::string(names[(i * 3) % 10]) + std::to_string(4 + (i / 10) % 2) +
                    std::to_string(length) + " ";
        tick += i % 29 == 28 ? 48 : length;
        if (i % 6 == 5) {
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

struct Figures {
    double max = 0, sum = 0;
    std::size_t count = 0, overFrame = 0;
    std::vector<double> all;
    void add(double ms) {
        max = std::max(max, ms);
        sum += ms;
        ++count;
        if (ms > 16.0) ++overFrame;
        all.push_back(ms);
    }
    double percentile(double p) {
        if (all.empty()) return 0;
        std::sort(all.begin(), all.end());
        return all[std::min(all.size() - 1, std::size_t(p * double(all.size())))];
    }
    void print(const char* what) {
        std::printf("%-34s max %6.2f ms  mean %6.2f ms  p99 %6.2f ms  over 16 ms: %zu of %zu\n",
                    what, max, count ? sum / double(count) : 0.0, percentile(0.99), overFrame,
                    count);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    lyrane::Application app(argc, argv);
    lyrane::ScriptedDialogs dialogs;
    lyrane::QtMediaPlayer player(
        lyrane::StartSynthesizer({.soundfont = {}, .output = lyrane::AudioOutput::Silent}));
    lyrane::TMainform form(dialogs, player);
    form.setExitFunction([](int) {});
    form.show();

    const std::vector<std::string> events = Song(minutes);
    std::string text;
    for (const std::string& line : events) text += line + "\r\n";
    form.TrackName->setText("Drift");
    form.Tone->setText("0");
    form.Tempo->setText("120");
    form.Memo1->setText(text);
    lyrane::PlaybackTools& tools = form.playbackTools();
    tools.openRoll().show();

    // The notes in the order they sound, as the window's timeline has them.
    const Timeline timeline(events);
    std::vector<std::size_t> notes;  // token indices
    std::vector<int> noteOf(timeline.tokens().size(), -1);
    for (std::size_t i = 0; i < timeline.tokens().size(); ++i) {
        const TimelineToken& t = timeline.tokens()[i];
        if (t.isNote() && t.length > 0) {
            noteOf[i] = int(notes.size());
            notes.push_back(i);
        }
    }

    // Note-ons as the synthesizer renders them: on the audio thread.
    std::vector<Clock::time_point> noteOn(notes.size() + 16);
    std::atomic<std::size_t> noteOns{0};
    player.fluidPlayer().setNoteOnObserver([&](int) {
        const std::size_t n = noteOns.load(std::memory_order_relaxed);
        if (n < noteOn.size()) noteOn[n] = Clock::now();
        noteOns.store(n + 1, std::memory_order_release);
    });
    // The highlight as the window shows it.
    std::vector<Clock::time_point> highlighted(notes.size(), Clock::time_point::max());
    QObject::connect(&tools.follow(), &lyrane::PlaybackFollow::tokenChanged, &app,
                     [&](std::optional<std::size_t> token) {
                         if (!token || noteOf[*token] < 0) return;
                         auto& at = highlighted[std::size_t(noteOf[*token])];
                         if (at == Clock::time_point::max()) at = Clock::now();
                     });
    struct Sample {
        Clock::time_point at;
        std::optional<std::size_t> token;
    };
    // Frames of a 60 Hz display, in no step with the follow's own readings.
    std::vector<Sample> samples;
    const auto framePeriod = std::chrono::microseconds(16'667);
    auto nextFrame = Clock::now();
    bool sampling = true;
    std::function<void()> sampleFrame = [&] {
        if (!sampling) return;
        samples.push_back({Clock::now(), tools.follow().token()});
        nextFrame += framePeriod;
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(nextFrame - Clock::now());
        QTimer::singleShot(std::max<int>(0, int(wait.count())), Qt::PreciseTimer, &app,
                           sampleFrame);
    };

    std::printf("playing %d minutes: %zu notes, %zu lines\n", minutes, notes.size(), events.size());
    const auto start = Clock::now();
    tools.PlayP1->trigger();
    sampleFrame();
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, &app, [&] {
        const bool over = form.playCountForTest() >= 1;
        if (over || Clock::now() - start > std::chrono::minutes(minutes + 1)) app.quit();
    });
    done.start(100);
    app.exec();
    sampling = false;
    player.fluidPlayer().setNoteOnObserver(nullptr);

    const std::size_t heard = noteOns.load();
    std::printf("note-ons reported %zu of %zu, played for %.1f s\n", heard, notes.size(),
                Ms(Clock::now() - start) / 1000.0);
    if (heard != notes.size()) {
        std::printf("the synthesizer reported another number of notes than the song has\n");
        return 1;
    }
    const auto minute = std::chrono::minutes(1);
    const auto last = noteOn[notes.size() - 1] - minute;
    Figures sound, soundFirst, soundLast, frame, frameFirst, frameLast, ahead;
    for (std::size_t n = 0; n < notes.size(); ++n) {
        if (highlighted[n] == Clock::time_point::max()) {
            std::printf("note %zu was never highlighted\n", n);
            continue;
        }
        const double ms = Ms(highlighted[n] - noteOn[n]);
        sound.add(std::max(0.0, ms));
        if (ms < 0) ahead.add(-ms);
        if (noteOn[n] - noteOn[0] < minute) soundFirst.add(std::max(0.0, ms));
        if (noteOn[n] > last) soundLast.add(std::max(0.0, ms));
    }
    for (const Sample& s : samples) {
        if (!s.token || noteOf[*s.token] < 0) continue;  // a rest, or nothing playing
        const std::size_t k = std::size_t(noteOf[*s.token]);
        // The note sounding at s.at by the synthesizer's report.
        const auto it = std::upper_bound(noteOn.begin(), noteOn.begin() + long(notes.size()), s.at);
        if (it == noteOn.begin()) continue;
        const std::size_t j = std::size_t(it - noteOn.begin()) - 1;
        double ms = 0;
        if (k < j) ms = Ms(s.at - noteOn[k + 1]);
        if (k > j) ms = Ms(noteOn[k] - s.at);
        frame.add(ms);
        if (s.at - noteOn[0] < minute) frameFirst.add(ms);
        if (s.at > last) frameLast.add(ms);
    }
    sound.print("sound to highlight, every note");
    soundFirst.print("  in the first minute");
    soundLast.print("  in the last minute");
    frame.print("frames, highlight from the sound");
    frameFirst.print("  in the first minute");
    frameLast.print("  in the last minute");
    std::printf("highlights ahead of their note: %zu (largest %.2f ms)\n", ahead.count, ahead.max);
    return 0;
}
