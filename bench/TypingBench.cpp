// Typing into the window's event list with the checks on: the time of one keystroke in
// a 652-line song of long lines (each shown on several lines of Memo1), from the key
// press until the window has marked, coloured and painted the change. Beside it, the
// yardstick: the same keystroke in the same editor with no checking at all, and what
// one scan of the whole song costs, which no keystroke waits for.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <chrono>
#include <string>

#include "app/SongModel.h"
#include "app/TMainform.h"
#include "platform/Controls.h"
#include "platform/MemoEditor.h"
#include "platform/ScriptedDialogs.h"
#include "playback/MediaPlayer.h"
#include "song/Timeline.h"
#include "support/RecordingPlayer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLines = 652;

// 652 lines of 24 notes (120 bytes each, four or five lines of Memo1 each); with
// badEvery > 0 every such line also holds a bad token.
std::string LongSong(int badEvery) {
    std::string text;
    for (int i = 0; i < kLines; ++i) {
        for (int n = 0; n < 24; ++n) text += (n % 8 == 7 ? "P096 " : "c496 ");
        if (badEvery > 0 && i % badEvery == 0) text.replace(text.size() - 5, 4, "x496");
        text += "\r\n";
    }
    return text;
}

// Types a letter in the middle of the song and takes it back, and times each of the
// two keystrokes up to the end of the window's work: what the checks do right after a
// change runs from the event loop, and so does the painting.
void TypeInto(benchmark::State& state, QWidget& window, lyrane::MemoEditor& memo) {
    window.show();
    QApplication::processEvents();
    QTextCursor c = memo.textCursor();
    c.setPosition(memo.document()->findBlockByNumber(kLines / 2).position() + 42);
    memo.setTextCursor(c);
    memo.setFocus();
    memo.ensureCursorVisible();
    QApplication::processEvents();
    int keystroke = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // Alternately a letter that makes the token bad, and Backspace.
        if (keystroke++ % 2 == 0)
            QTest::keyClick(&memo, Qt::Key_X);
        else
            QTest::keyClick(&memo, Qt::Key_Backspace);
        QApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    window.hide();
}

void BM_KeystrokeCheckingOn(benchmark::State& state) {
    lyrane::ScriptedDialogs dialogs;
    lyrane::test::RecordingPlayer player;
    lyrane::TMainform form(dialogs, player);
    form.Memo1->setText(LongSong(static_cast<int>(state.range(0))));
    QApplication::processEvents();
    state.counters["displayed lines"] = form.Memo1->lineCount();
    state.counters["problems"] = static_cast<double>(form.songModel().problems().size());
    TypeInto(state, form, *form.Memo1);
}
BENCHMARK(BM_KeystrokeCheckingOn)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("bad every nth line")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(400);

// The yardstick: Memo1 as it is built, alone, with no checks behind it.
void BM_KeystrokeEditorAlone(benchmark::State& state) {
    QWidget window;
    window.resize(399, 375);
    lyrane::MemoEditor memo(&window);
    memo.setGeometry(153, 0, 240, 369);
    memo.setFont(lyrane::ClassicFont("Courier New", 12));
    memo.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo.setText(LongSong(0));
    TypeInto(state, window, memo);
}
BENCHMARK(BM_KeystrokeEditorAlone)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(400);

// One scan of the whole song as the exports read it: the editors' lines, every token,
// every problem. A keystroke that waited for this would take this much longer.
void BM_WholeSongScan(benchmark::State& state) {
    lyrane::ScriptedDialogs dialogs;
    lyrane::test::RecordingPlayer player;
    lyrane::TMainform form(dialogs, player);
    form.Memo1->setText(LongSong(0));
    QApplication::processEvents();
    for (auto _ : state) {
        const lyrane::Song song = lyrane::SongFromEditors(form);
        const lyrane::Timeline timeline(song);
        benchmark::DoNotOptimize(timeline.tokens().size());
        benchmark::DoNotOptimize(lyrane::SongProblems(song).size());
    }
}
BENCHMARK(BM_WholeSongScan)->Unit(benchmark::kMillisecond);

}  // namespace
