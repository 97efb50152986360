#pragma once

// What `lyrane` hands to its playback part: a module (lyrane-playback.so) that only play
// and render load, so that the other commands never pay for the synthesizer, its audio
// libraries and the MIDI port libraries. Plain C types, so that the program and the
// module agree on every byte whatever each was built with.
#include <cstddef>
#include <cstdint>

namespace lyrane::cli {

// Raised whenever the request changes: a module of another build refuses to run.
inline constexpr std::uint32_t kPlaybackModuleVersion = 2;

// The module's file name, and where it is looked for: beside the program (in the build
// tree), then at LYRANE_PLAYBACK_MODULE_DIR relative to the program's folder (installed).
inline constexpr const char* kPlaybackModuleName = "lyrane-playback.so";

// The sound file formats render writes.
enum class SoundFormat : std::int32_t { Wav = 0, Flac = 1, Ogg = 2 };

extern "C" {

struct LyranePlaybackRequest {
    std::uint32_t version;      // kPlaybackModuleVersion
    const std::uint8_t* image;  // the song's Standard MIDI File
    std::size_t imageSize;
    std::int32_t playbacks;  // 1 or more
    const char* soundfont;   // "": LYRANE_SOUNDFONT, else Debian's General MIDI soundfont
    const char* port;        // play only: the MIDI port to send to; "": the synthesizer
    const char* name;        // the song as messages name it
    // render only
    int outputFd;            // the file to write, open for writing and seeking
    const char* outputName;  // as messages name it
    SoundFormat format;      // what to write into it
    double maxSeconds;       // the music rendered at most (the release comes on top)
    // Prints "context: message" as the program prints all its messages.
    void (*message)(const char* context, const char* text);
    // list-ports only: prints one port's name on a line of standard output.
    void (*listed)(const char* name);
};

// Each returns the program's exit status, having said what went wrong.
using LyranePlaybackEntry = int (*)(const LyranePlaybackRequest* request);
}

inline constexpr const char* kPlayEntry = "lyrane_playback_play";
inline constexpr const char* kRenderEntry = "lyrane_playback_render";
inline constexpr const char* kListPortsEntry = "lyrane_playback_list_ports";

}  // namespace lyrane::cli
