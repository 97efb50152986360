#include "playback/Synthesizer.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include <fluidsynth.h>

namespace lyrane {

namespace {

// Debian's General MIDI soundfonts, the alternative that registers itself first.
constexpr const char* kSoundfonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
};

// FluidSynth logs every driver it fails to open and every soundfont it cannot read;
// we try drivers on purpose and say ourselves what failed.
void QuietFluidSynthLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

bool IsReadableFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool HasAlsaPlaybackDevice() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("pcmC") && name.ends_with("p")) return true;
    }
    return false;
}

// The silent output renders this many frames at a time: 5.8 ms at 44.1 kHz.
constexpr int kSilentFrames = 256;

}  // namespace

std::expected<std::string, std::string> FindSoundfont(const std::string& explicitPath) {
    if (!explicitPath.empty()) {
        if (IsReadableFile(explicitPath)) return explicitPath;
        return std::unexpected("soundfont " + explicitPath + ": no such file");
    }
    // An empty LYRANE_SOUNDFONT counts as unset, as for most path variables.
    if (const char* fromEnvironment = std::getenv("LYRANE_SOUNDFONT");
        fromEnvironment != nullptr && *fromEnvironment != '\0') {
        const std::string path(fromEnvironment);
        if (IsReadableFile(path)) return path;
        return std::unexpected("LYRANE_SOUNDFONT=" + path + ": no such file");
    }
    for (const char* path : kSoundfonts) {
        if (IsReadableFile(path)) return std::string(path);
    }
    return std::unexpected(
        std::string("no General MIDI soundfont found (install timgm6mb-soundfont, or set "
                    "LYRANE_SOUNDFONT to a .sf2 file)"));
}

std::expected<std::shared_ptr<Synthesizer>, std::string> Synthesizer::create(
    const SynthesizerOptions& options) {
    QuietFluidSynthLog();
    auto soundfont = FindSoundfont(options.soundfont);
    if (!soundfont) return std::unexpected(soundfont.error());

    std::shared_ptr<Synthesizer> self(new Synthesizer);
    self->m_soundfont = *soundfont;
    self->m_settings = new_fluid_settings();
    if (self->m_settings == nullptr) return std::unexpected(std::string("FluidSynth: no memory"));
    fluid_settings_setnum(self->m_settings, "synth.sample-rate", self->m_sampleRate);
    // The default gain (0.2) is quiet for one voice.
    fluid_settings_setnum(self->m_settings, "synth.gain", 0.5);
    // Players are driven from inside the synthesizer's rendering, which holds the render
    // lock; a system timer would run them on a thread of FluidSynth's own, unlocked.
    fluid_settings_setstr(self->m_settings, "player.timing-source", "sample");
    self->m_synth = new_fluid_synth(self->m_settings);
    if (self->m_synth == nullptr)
        return std::unexpected(std::string("FluidSynth: the synthesizer could not start"));

    // The output first, the soundfont after: connecting to the sound server and starting
    // its stream then happen while the soundfont loads (the output plays silence until
    // a song starts), so the first note of `lyrane play` sounds that much sooner.
    AudioOutput output = options.output;
    if (output == AudioOutput::System) {
        const char* forced = std::getenv("LYRANE_AUDIO");
        if (forced != nullptr && std::string_view(forced) == "silent") output = AudioOutput::Silent;
    }
    if (output == AudioOutput::System && !self->startDriver()) output = AudioOutput::Silent;
    if (output == AudioOutput::Silent) self->startSilent();

    if (fluid_synth_sfload(self->m_synth, self->m_soundfont.c_str(), 1) == FLUID_FAILED)
        return std::unexpected("soundfont " + self->m_soundfont +
                               ": not a soundfont FluidSynth reads");
    return self;
}

Synthesizer::~Synthesizer() {
    // The output first: no buffer is rendered after this.
    if (m_driver != nullptr) delete_fluid_audio_driver(m_driver);
    if (m_silent.joinable()) {
        {
            std::lock_guard lock(m_silentLock);
            m_silentStop = true;
        }
        m_silentWake.notify_all();
        m_silent.join();
    }
    if (m_synth != nullptr) delete_fluid_synth(m_synth);
    if (m_settings != nullptr) delete_fluid_settings(m_settings);
}

int Synthesizer::activeVoices() {
    std::lock_guard lock(m_renderLock);
    return fluid_synth_get_active_voice_count(m_synth);
}

void Synthesizer::attach(RenderClient* client) {
    std::scoped_lock lock(m_deliverLock, m_renderLock);
    m_clients.push_back(client);
}

void Synthesizer::detach(RenderClient* client) {
    std::scoped_lock lock(m_deliverLock, m_renderLock);
    std::erase(m_clients, client);
}

bool Synthesizer::startDriver() {
    // PulseAudio where a server runs (PipeWire speaks its protocol too), else ALSA. A
    // driver that cannot open its device fails within milliseconds. ALSA's library
    // writes its failures to standard error itself, so it is only tried where a sound
    // card has a playback device.
    std::string failures;
    for (const char* driver : {"pulseaudio", "alsa"}) {
        if (std::string_view(driver) == "alsa" && !HasAlsaPlaybackDevice()) {
            failures += "; alsa: no playback device in /dev/snd";
            continue;
        }
        if (fluid_settings_setstr(m_settings, "audio.driver", driver) != FLUID_OK) continue;
        m_driver = new_fluid_audio_driver2(m_settings, &Synthesizer::ProcessDriverBuffer, this);
        if (m_driver != nullptr) {
            m_outputName = driver;
            return true;
        }
        if (std::string_view(driver) == "pulseaudio") {
            const char* server = std::getenv("PULSE_SERVER");
            failures += "; pulseaudio: no sound server answered";
            if (server != nullptr && *server != '\0') failures += std::string(" at ") + server;
        } else {
            failures += std::string("; ") + driver + ": the playback device did not open";
        }
    }
    m_outputFailure = "no audio output" + failures;
    return false;
}

int Synthesizer::ProcessDriverBuffer(void* data, int len, int nfx, float* fx[], int nout,
                                     float* out[]) {
    auto* self = static_cast<Synthesizer*>(data);
    int result;
    {
        std::lock_guard lock(self->m_renderLock);
        result = fluid_synth_process(self->m_synth, len, nfx, fx, nout, out);
        for (RenderClient* client : self->m_clients) client->rendered();
    }
    std::lock_guard lock(self->m_deliverLock);
    for (RenderClient* client : self->m_clients) client->deliver();
    return result;
}

void Synthesizer::startSilent() {
    m_outputName = "silent";
    m_silent = std::thread([this] { runSilent(); });
}

void Synthesizer::runSilent() {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(kSilentFrames / m_sampleRate));
    std::vector<float> left(kSilentFrames), right(kSilentFrames);
    auto next = Clock::now();
    for (;;) {
        {
            std::lock_guard lock(m_renderLock);
            fluid_synth_write_float(m_synth, kSilentFrames, left.data(), 0, 1, right.data(), 0, 1);
            for (RenderClient* client : m_clients) client->rendered();
        }
        {
            std::lock_guard lock(m_deliverLock);
            for (RenderClient* client : m_clients) client->deliver();
        }
        next += period;
        const auto now = Clock::now();
        // Fallen far behind (a stopped process, a busy machine): go on from now rather
        // than rendering the missed time in a burst.
        if (next < now - 10 * period) next = now;
        std::unique_lock lock(m_silentLock);
        if (m_silentWake.wait_until(lock, next, [this] { return m_silentStop; })) return;
    }
}

SynthesizerStart StartSynthesizer(SynthesizerOptions options) {
    return std::async(std::launch::async,
                      [options = std::move(options)] { return Synthesizer::create(options); })
        .share();
}

}  // namespace lyrane
