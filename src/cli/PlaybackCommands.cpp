// The commands on the synthesizer: play and render.
#include "cli/PlaybackCommands.h"

#include <pthread.h>

#include <csignal>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "playback/FluidMediaPlayer.h"
#include "playback/Renderer.h"
#include "playback/Repeat.h"
#include "playback/Synthesizer.h"
#include "song/ExportPaths.h"
#include "song/SmfImage.h"

namespace lyrane::cli {

namespace {

// Exit status after Ctrl+C, as shells report a program ended by SIGINT.
constexpr int kInterrupted = 130;

struct PlaybackArguments {
    std::string song;
    std::optional<std::string> output;
    std::int32_t repeat = 1;
    std::string soundfont;
};

std::optional<std::int32_t> ParseCount(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end || text.empty()) return std::nullopt;
    return value;
}

std::optional<PlaybackArguments> ParsePlaybackArguments(const Command& command,
                                                        std::span<const std::string> args,
                                                        bool output) {
    PlaybackArguments parsed;
    std::vector<std::string> songs;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string* {
            if (i + 1 == args.size()) {
                UsageError(command, arg + " needs a value");
                return nullptr;
            }
            return &args[++i];
        };
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--repeat") {
            const std::string* text = value();
            if (text == nullptr) return std::nullopt;
            const auto count = ParseCount(*text);
            if (!count) {
                UsageError(command, "--repeat needs a whole number, not " + *text);
                return std::nullopt;
            }
            parsed.repeat = *count;
        } else if (options && arg == "--soundfont") {
            const std::string* text = value();
            if (text == nullptr) return std::nullopt;
            parsed.soundfont = *text;
        } else if (options && output && arg == "-o") {
            const std::string* text = value();
            if (text == nullptr) return std::nullopt;
            parsed.output = *text;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            UsageError(command, "unknown option " + arg);
            return std::nullopt;
        } else {
            songs.push_back(arg);
        }
    }
    if (songs.size() != 1) {
        UsageError(command, songs.empty() ? "no song named" : "one song at a time");
        return std::nullopt;
    }
    parsed.song = songs[0];
    return parsed;
}

// The MIDI file of a song, refused as Export to SMF refuses it.
struct Image {
    std::optional<Bytes> bytes;
    int status = kDone;
};
Image LoadImage(const std::string& path) {
    const LoadResult loaded = LoadSong(path);
    if (!loaded.song) return {std::nullopt, loaded.status};
    const std::vector<Problem> problems = SmfProblems(*loaded.song);
    if (!problems.empty()) {
        PrintProblem(*loaded.song, problems.front());
        return {std::nullopt, kRefused};
    }
    auto image = BuildSmfImage(loaded.song->song);
    if (!image) return {std::nullopt, kRefused};
    return {std::move(*image), kDone};
}

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int) {
    g_interrupted = 1;
}

// Ctrl+C (and a polite kill) asks the running play to stop, for as long as it runs.
class InterruptCatcher {
public:
    InterruptCatcher() {
        g_interrupted = 0;
        struct sigaction action {};
        action.sa_handler = &OnInterrupt;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &m_savedInt);
        ::sigaction(SIGTERM, &action, &m_savedTerm);
        // A Ctrl+C that came while the signal was blocked (or before the handler was
        // in place, for a parent that blocked it) is taken now.
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        ::pthread_sigmask(SIG_UNBLOCK, &signals, &m_savedMask);
    }
    ~InterruptCatcher() {
        ::pthread_sigmask(SIG_SETMASK, &m_savedMask, nullptr);
        ::sigaction(SIGINT, &m_savedInt, nullptr);
        ::sigaction(SIGTERM, &m_savedTerm, nullptr);
    }
    bool interrupted() const { return g_interrupted != 0; }

private:
    struct sigaction m_savedInt {};
    struct sigaction m_savedTerm {};
    sigset_t m_savedMask{};
};

// The player's notifications, handed from the audio thread to this one.
class EndedQueue {
public:
    void push(FluidMediaPlayer::PlaybackId id) {
        std::lock_guard lock(m_lock);
        m_ids.push_back(id);
        m_changed.notify_all();
    }
    std::optional<FluidMediaPlayer::PlaybackId> wait(std::chrono::milliseconds patience) {
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, patience, [this] { return !m_ids.empty(); });
        if (m_ids.empty()) return std::nullopt;
        const auto id = m_ids.front();
        m_ids.pop_front();
        return id;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<FluidMediaPlayer::PlaybackId> m_ids;
};

}  // namespace

int RunPlay(const Command& command, std::span<const std::string> rawArgs) {
    const auto args = ParsePlaybackArguments(command, rawArgs, false);
    if (!args) return kUsage;
    Image image = LoadImage(args->song);
    if (!image.bytes) return image.status;

    const SynthesizerStart start = StartSynthesizer({.soundfont = args->soundfont});
    if (const SynthesizerResult& started = start.get(); !started) {
        PrintMessage("lyrane play", started.error());
        return kFileError;
    } else if ((*started)->outputName() == "silent") {
        PrintMessage("lyrane play", "no audio device could be opened; playing silently");
    }

    EndedQueue ended;
    FluidMediaPlayer player(start);
    player.setPlaybackEnded([&ended](FluidMediaPlayer::PlaybackId id) { ended.push(id); });
    try {
        player.load(std::move(*image.bytes));
    } catch (const MediaPlayerError& e) {
        PrintMessage(args->song, e.what());
        return kFileError;
    }

    // The series as the window plays it: each notification counts a playback; while
    // the count asks for more and nobody stopped, rewind and play again.
    InterruptCatcher interrupt;
    std::int32_t playCount = 0;
    int stopRequested = 0;
    player.play();
    for (;;) {
        const auto id = ended.wait(std::chrono::milliseconds(50));
        if (interrupt.interrupted() && stopRequested == 0) {
            stopRequested = 1;
            player.stop();
        }
        if (!id || !player.isLatestPlayback(*id)) continue;
        ++playCount;
        if (!ShouldPlayAgain(args->repeat, playCount, stopRequested)) break;
        player.rewind();
        player.play();
    }
    // Let the last notes ring out (not after Ctrl+C).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!interrupt.interrupted() && player.synthesizer()->activeVoices() > 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    player.setPlaybackEnded(nullptr);
    return stopRequested != 0 ? kInterrupted : kDone;
}

int RunRender(const Command& command, std::span<const std::string> rawArgs) {
    const auto args = ParsePlaybackArguments(command, rawArgs, true);
    if (!args) return kUsage;
    std::string out;
    if (args->output) {
        out = *args->output;
    } else if (args->song == kStandardStream) {
        return UsageError(command, "a song from standard input needs -o OUT");
    } else {
        out = ExportPath(args->song, ".wav");
    }
    Image image = LoadImage(args->song);
    if (!image.bytes) return image.status;
    const auto rendering = RenderSong(*image.bytes, args->repeat, args->soundfont);
    if (!rendering) {
        PrintMessage("lyrane render", rendering.error());
        return kFileError;
    }
    return WriteOutput(out, WavImage(*rendering));
}

}  // namespace lyrane::cli
