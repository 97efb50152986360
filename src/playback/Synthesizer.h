#pragma once

#include <condition_variable>
#include <expected>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fluidsynth/types.h>

namespace lyrane {

// The soundfont to load: explicit when not empty, else the path in LYRANE_SOUNDFONT when
// that is set, else the first of Debian's General MIDI soundfonts that exists. The reason
// when there is none.
std::expected<std::string, std::string> FindSoundfont(const std::string& explicitPath = {});

enum class AudioOutput {
    // The system's output (PulseAudio, which PipeWire also serves, else ALSA); where no
    // device opens, or LYRANE_AUDIO=silent, the silent output.
    System,
    // A thread of our own rendering in real time into nothing: notifications and
    // repeats come as they would with sound.
    Silent,
    // No output at all: the owner renders (offline).
    None,
};

struct SynthesizerOptions {
    std::string soundfont;  // empty: FindSoundfont's choice
    AudioOutput output = AudioOutput::System;
};

// What the audio thread calls on a client after each buffer it rendered.
class RenderClient {
public:
    // With the render lock held: the client's FluidSynth player may be inspected.
    virtual void rendered() = 0;
    // Without the render lock (the delivery lock held): the client hands on what
    // happened to whoever listens. It must not call back into the synthesizer.
    virtual void deliver() = 0;

protected:
    ~RenderClient() = default;
};

// One FluidSynth synthesizer with a soundfont loaded and its audio output running.
// Everything that touches the synthesizer's players (making, deleting, starting,
// stopping them) holds renderLock(), as the audio thread does while it renders.
class Synthesizer {
public:
    static std::expected<std::shared_ptr<Synthesizer>, std::string> create(
        const SynthesizerOptions& options);
    ~Synthesizer();
    Synthesizer(const Synthesizer&) = delete;
    Synthesizer& operator=(const Synthesizer&) = delete;

    fluid_synth_t* synth() const { return m_synth; }
    fluid_settings_t* settings() const { return m_settings; }
    std::mutex& renderLock() { return m_renderLock; }
    // "pulseaudio", "alsa", "silent" or "none".
    const std::string& outputName() const { return m_outputName; }
    const std::string& soundfontPath() const { return m_soundfont; }
    // Why the system's audio output could not be opened (the silent output plays
    // instead); empty when it opened or was not asked for.
    const std::string& outputFailure() const { return m_outputFailure; }
    double sampleRate() const { return m_sampleRate; }
    // Voices still sounding (releases included).
    int activeVoices();

    // A client is called after every rendered buffer from attach until detach returns.
    void attach(RenderClient* client);
    void detach(RenderClient* client);

private:
    Synthesizer() = default;
    static int ProcessDriverBuffer(void* data, int len, int nfx, float* fx[], int nout,
                                   float* out[]);
    void afterRender();
    bool startDriver();
    void startSilent();
    void runSilent();

    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    fluid_audio_driver_t* m_driver = nullptr;
    std::string m_outputName = "none";
    std::string m_soundfont;
    std::string m_outputFailure;
    double m_sampleRate = 44100.0;

    std::mutex m_renderLock;
    std::mutex m_deliverLock;
    std::vector<RenderClient*> m_clients;  // changed holding both locks

    std::thread m_silent;
    std::mutex m_silentLock;
    std::condition_variable m_silentWake;
    bool m_silentStop = false;
};

using SynthesizerResult = std::expected<std::shared_ptr<Synthesizer>, std::string>;
// A synthesizer being started on a thread of its own; get() waits for it.
using SynthesizerStart = std::shared_future<SynthesizerResult>;

SynthesizerStart StartSynthesizer(SynthesizerOptions options = {});

}  // namespace lyrane
