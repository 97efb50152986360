// The playback part of `lyrane` (lyrane-playback.so): play over the synthesizer or to a
// MIDI port, the port list, and render, loaded by the program only for these.
#include <pthread.h>

#include <csignal>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "cli/PlaybackModule.h"
#include "playback/FluidMediaPlayer.h"
#include "playback/MidiPortPlayer.h"
#include "playback/MidiPorts.h"
#include "playback/Renderer.h"
#include "playback/Repeat.h"
#include "playback/SoundFile.h"
#include "playback/Synthesizer.h"
#include "song/Messages.h"

namespace lyrane::cli {

namespace {

// The program's exit statuses, as Cli.h names them.
constexpr int kDone = 0;
constexpr int kRefused = 1;
constexpr int kFileError = 3;
// After Ctrl+C, as shells report a program ended by SIGINT.
constexpr int kInterrupted = 130;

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
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;
    bool interrupted() const { return g_interrupted != 0; }

private:
    struct sigaction m_savedInt {};
    struct sigaction m_savedTerm {};
    sigset_t m_savedMask{};
};

// The player's notifications, handed from its thread to this one.
class EndedQueue {
public:
    void push(ThreadedMediaPlayer::PlaybackId id) {
        std::lock_guard lock(m_lock);
        m_ids.push_back(id);
        m_changed.notify_all();
    }
    std::optional<ThreadedMediaPlayer::PlaybackId> wait(std::chrono::milliseconds patience) {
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
    std::deque<ThreadedMediaPlayer::PlaybackId> m_ids;
};

void Say(const LyranePlaybackRequest& request, const char* context, const std::string& text) {
    request.message(context, text.c_str());
}

// The series as the window plays it: each notification counts a playback; while the
// count asks for more and nobody stopped, rewind and play again. Whether Ctrl+C ended it.
bool PlaySeries(ThreadedMediaPlayer& player, const LyranePlaybackRequest& request,
                const InterruptCatcher& interrupt) {
    EndedQueue ended;
    player.setPlaybackEnded([&ended](ThreadedMediaPlayer::PlaybackId id) { ended.push(id); });
    // The queue goes with this call, also when play() throws.
    struct Unlisten {
        ThreadedMediaPlayer& player;
        ~Unlisten() { player.setPlaybackEnded(nullptr); }
    } unlisten{player};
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
        if (!ShouldPlayAgain(request.playbacks, playCount, stopRequested)) break;
        player.rewind();
        player.play();
    }
    return stopRequested != 0;
}

bool Load(ThreadedMediaPlayer& player, const LyranePlaybackRequest& request) {
    try {
        player.load(Bytes(request.image, request.image + request.imageSize));
        return true;
    } catch (const MediaPlayerError& e) {
        Say(request, request.name, e.what());
        return false;
    }
}

int PlayOnSynthesizer(const LyranePlaybackRequest& request) {
    const SynthesizerStart start = StartSynthesizer({.soundfont = request.soundfont});
    if (const SynthesizerResult& started = start.get(); !started) {
        Say(request, "lyrane play", started.error());
        return kFileError;
    } else if (!(*started)->outputFailure().empty()) {
        // The system's output failed; a silent output asked for (LYRANE_AUDIO) is no news.
        Say(request, "lyrane play", "no audio device could be opened; playing silently");
    }

    FluidMediaPlayer player(start);
    if (!Load(player, request)) return kFileError;
    InterruptCatcher interrupt;
    const bool interrupted = PlaySeries(player, request, interrupt);
    // Let the last notes ring out (not after Ctrl+C).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!interrupt.interrupted() && player.synthesizer()->activeVoices() > 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return interrupted ? kInterrupted : kDone;
}

// The other synthesizer rings out by itself: the series over, the player ends the notes
// still sounding, and its end sends what is queued before the port closes.
int PlayOnPort(const LyranePlaybackRequest& request) {
    auto output = OpenMidiOutput(request.port);
    if (!output) {
        Say(request, "lyrane play",
            std::string(MidiPortFailureMessage(output.error().failure)) + ": " +
                output.error().reason);
        return kFileError;
    }
    MidiPortPlayer player(std::move(*output));
    if (!Load(player, request)) return kFileError;
    InterruptCatcher interrupt;
    bool interrupted = false;
    try {
        interrupted = PlaySeries(player, request, interrupt);
    } catch (const MediaPlayerError& e) {
        // The port went away between two playbacks of the series.
        Say(request, "lyrane play", e.what());
        return kFileError;
    }
    if (player.lost()) {
        // It went away during the last one: the song was cut short.
        Say(request, "lyrane play", std::string(msg::kMidiPortLost) + ": " + player.port().name);
        return kFileError;
    }
    return interrupted ? kInterrupted : kDone;
}

int Play(const LyranePlaybackRequest& request) {
    return *request.port != '\0' ? PlayOnPort(request) : PlayOnSynthesizer(request);
}

// Each port on a line of its own; each MIDI system that has none and why on standard
// error.
int ListPorts(const LyranePlaybackRequest& request) {
    const MidiPortList list = ListMidiPorts();
    for (const MidiPort& port : list.ports) request.listed(port.name.c_str());
    for (const std::string& problem : list.problems) Say(request, "lyrane play", problem);
    return list.ports.empty() && !list.problems.empty() ? kFileError : kDone;
}

SoundFileFormat FileFormat(SoundFormat format) {
    switch (format) {
        case SoundFormat::Flac:
            return SoundFileFormat::Flac;
        case SoundFormat::Ogg:
            return SoundFileFormat::Ogg;
        case SoundFormat::Wav:
            break;
    }
    return SoundFileFormat::Wav;
}

int Render(const LyranePlaybackRequest& request) {
    SoundFileSink sink(request.outputFd, FileFormat(request.format));
    const auto rendered = RenderSong(std::span(request.image, request.imageSize),
                                     {.playbacks = request.playbacks,
                                      .soundfont = request.soundfont,
                                      .maxSeconds = request.maxSeconds},
                                     sink);
    const auto closed = sink.close();
    if (!rendered && rendered.error().kind == RenderError::Kind::Synthesizer) {
        Say(request, "lyrane render", rendered.error().reason);
        return kFileError;
    }
    if (!rendered && rendered.error().kind == RenderError::Kind::TooLong) {
        Say(request, request.name, "the song plays longer than --max-minutes allows");
        return kRefused;
    }
    if (!rendered || !closed) {
        std::string text(msg::kWriteFailed);
        text +=
            " (" + (closed ? std::string("the sound could not be written") : closed.error()) + ")";
        Say(request, request.outputName, text);
        return kFileError;
    }
    return kDone;
}

// Runs one entry, refusing a request of another build; nothing is thrown past it.
int Enter(const LyranePlaybackRequest* request, int (*entry)(const LyranePlaybackRequest&)) {
    if (request == nullptr || request->version != kPlaybackModuleVersion) return kFileError;
    try {
        return entry(*request);
    } catch (const std::exception& e) {
        Say(*request, "lyrane", e.what());
        return kFileError;
    }
}

}  // namespace

}  // namespace lyrane::cli

extern "C" __attribute__((visibility("default"))) int lyrane_playback_play(
    const lyrane::cli::LyranePlaybackRequest* request) {
    return lyrane::cli::Enter(request, lyrane::cli::Play);
}

extern "C" __attribute__((visibility("default"))) int lyrane_playback_list_ports(
    const lyrane::cli::LyranePlaybackRequest* request) {
    return lyrane::cli::Enter(request, lyrane::cli::ListPorts);
}

extern "C" __attribute__((visibility("default"))) int lyrane_playback_render(
    const lyrane::cli::LyranePlaybackRequest* request) {
    return lyrane::cli::Enter(request, lyrane::cli::Render);
}
