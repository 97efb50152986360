// play and render on the program's side: the arguments, the song, its MIDI image and
// its length, the output file; the sound itself is made by the playback module, loaded
// here and only here.
#include "cli/PlaybackCommands.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "cli/PlaybackModule.h"
#include "song/AtomicFile.h"
#include "song/ExportPaths.h"
#include "song/Messages.h"
#include "song/SmfImage.h"
#include "song/Timeline.h"

namespace lyrane::cli {

namespace {

constexpr std::int64_t kDefaultMaxMinutes = 60;

// A song's MIDI image, refused as Export to SMF refuses it, and how long one playback
// of it lasts.
struct Image {
    std::optional<Bytes> bytes;
    int status = kDone;
    std::string name;
    double seconds = 0;
};

Image LoadImage(const std::string& path) {
    const LoadResult loaded = LoadSong(path);
    if (!loaded.song) return {std::nullopt, loaded.status, {}, 0};
    auto image = SmfImageOf(*loaded.song);
    if (!image) return {std::nullopt, kRefused, {}, 0};
    std::int64_t ticks = 0;
    ForEachTimelineToken(loaded.song->song.eventLines,
                         [&](const TimelineToken& token) { ticks = std::max(ticks, token.end()); });
    const double secondsPerTick = SmfTempoValue(loaded.song->song.tempo) / 96.0 / 1'000'000.0;
    return {std::move(*image), kDone, loaded.song->name,
            static_cast<double>(ticks) * secondsPerTick};
}

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

// The format a file name asks for by its extension (in any case).
std::optional<SoundFormat> FormatOf(std::string_view path) {
    const std::string name = Lowered(FileNamePart(path));
    if (name.ends_with(".wav")) return SoundFormat::Wav;
    if (name.ends_with(".flac")) return SoundFormat::Flac;
    if (name.ends_with(".ogg")) return SoundFormat::Ogg;
    return std::nullopt;
}

// The folder of the running program, from the kernel's link to it.
std::string ProgramFolder() {
    std::string path(4096, '\0');
    const ssize_t size = ::readlink("/proc/self/exe", path.data(), path.size());
    if (size <= 0) return ".";
    path.resize(static_cast<std::size_t>(size));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The playback module, loaded once and kept for the life of the process; the entry
// named, or nothing after saying why.
LyranePlaybackEntry LoadEntry(const char* entry) {
    static void* module = nullptr;
    if (module == nullptr) {
        const std::string folder = ProgramFolder();
        const std::string candidates[] = {
            folder + "/" + kPlaybackModuleName,
            folder + "/" + LYRANE_PLAYBACK_MODULE_DIR + "/" + kPlaybackModuleName,
        };
        // FluidSynth's soundfont loader spreads its work over an OpenMP team of one
        // thread per core, whose idle threads spin and take the processor from the
        // loading and the first notes; one thread loads a General MIDI soundfont as fast.
        // OpenMP reads this when the module brings it in; a value of the user's stays.
        ::setenv("OMP_NUM_THREADS", "1", 0);
        std::string reason;
        for (const std::string& path : candidates) {
            if (::access(path.c_str(), F_OK) != 0) continue;
            module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (module != nullptr) break;
            reason = ::dlerror();
        }
        if (module == nullptr) {
            PrintMessage("lyrane", "the playback part cannot be loaded: " +
                                       (reason.empty() ? candidates[1] + " is missing" : reason));
            return nullptr;
        }
    }
    auto found = reinterpret_cast<LyranePlaybackEntry>(::dlsym(module, entry));
    if (found == nullptr) PrintMessage("lyrane", std::string("the playback part has no ") + entry);
    return found;
}

extern "C" void SayForModule(const char* context, const char* text) {
    PrintMessage(context, text);
}

// A port's name as it is typed after --port; a byte that would drive the terminal
// (none in the names MIDI systems give) escaped as messages escape it.
extern "C" void ListForModule(const char* name) {
    const std::string line = ForTerminal(name) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

LyranePlaybackRequest RequestFor(const Image& image, const Arguments& args) {
    LyranePlaybackRequest request{};
    request.version = kPlaybackModuleVersion;
    request.image = image.bytes->data();
    request.imageSize = image.bytes->size();
    request.playbacks = static_cast<std::int32_t>(args.number(Option::Repeat, 1));
    request.soundfont = args.text(Option::Soundfont).c_str();
    request.port = args.text(Option::Port).c_str();
    request.name = image.name.c_str();
    request.outputFd = -1;
    request.outputName = "";
    request.message = &SayForModule;
    request.listed = &ListForModule;
    return request;
}

// A file that holds nothing else and is gone once closed: where a WAV file bound for a
// pipe is made whole (its header counts the bytes behind it) before it is sent.
int AnonymousFile() {
    const char* folder = std::getenv("TMPDIR");
    const std::string dir = folder != nullptr && *folder != '\0' ? folder : "/tmp";
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A file system without unnamed files: a named one, removed at once.
        std::string pattern = dir + "/.lyrane-render-XXXXXX";
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0) ::unlink(pattern.c_str());
    }
    return fd;
}

// Copies the whole of a file from its start to standard output.
bool SendToStandardOutput(int fd) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return false;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return std::fflush(stdout) == 0;
        if (std::fwrite(buffer, 1, static_cast<std::size_t>(n), stdout) !=
            static_cast<std::size_t>(n))
            return false;
    }
}

}  // namespace

int RunPlay(const Command& command, const Arguments& args) {
    if (args.has(Option::ListPorts)) {
        // The list alone: a song or a choice of output beside it would be ignored.
        if (!args.operands.empty() || args.has(Option::Repeat) || args.has(Option::Soundfont) ||
            args.has(Option::Port))
            return UsageError(command, "--list-ports takes no song and no other option");
        const LyranePlaybackEntry list = LoadEntry(kListPortsEntry);
        if (list == nullptr) return kFileError;
        LyranePlaybackRequest request{};
        request.version = kPlaybackModuleVersion;
        request.message = &SayForModule;
        request.listed = &ListForModule;
        return list(&request);
    }
    if (args.operands.empty()) return UsageError(command, "missing SONG.lrn");
    // The soundfont is the built-in synthesizer's; the other synthesizer has its own.
    if (args.has(Option::Port) && args.has(Option::Soundfont))
        return UsageError(command, "--port and --soundfont do not go together");
    const Image image = LoadImage(args.operands[0]);
    if (!image.bytes) return image.status;
    const LyranePlaybackEntry play = LoadEntry(kPlayEntry);
    if (play == nullptr) return kFileError;
    const LyranePlaybackRequest request = RequestFor(image, args);
    return play(&request);
}

int RunRender(const Command& command, const Arguments& args) {
    const std::string& song = args.operands[0];
    const auto output =
        OutputPath(command, args, [](std::string_view name) { return ExportPath(name, ".wav"); });
    if (!output) return kUsage;
    const std::string& out = *output;
    const bool toStandardOutput = out == kStandardStream;
    const std::optional<SoundFormat> format =
        toStandardOutput ? std::optional(SoundFormat::Wav) : FormatOf(out);
    if (!format) return UsageError(command, "OUT must end in .wav, .flac or .ogg: " + out);

    Image image = LoadImage(song);
    if (!image.bytes) return image.status;
    // Refused before any sound is made: the length is the song's, times its repeats.
    const std::int64_t maxMinutes = args.number(Option::MaxMinutes, kDefaultMaxMinutes);
    const double seconds = image.seconds * static_cast<double>(args.number(Option::Repeat, 1));
    if (seconds > static_cast<double>(maxMinutes) * 60.0) {
        const auto whole = static_cast<long long>(std::ceil(seconds));
        const std::string secondsText = std::to_string(100 + whole % 60).substr(1);
        PrintMessage(image.name, "the song plays " + std::to_string(whole / 60) + ":" +
                                     secondsText + " with its repeats, more than --max-minutes " +
                                     std::to_string(maxMinutes));
        return kRefused;
    }

    const LyranePlaybackEntry render = LoadEntry(kRenderEntry);
    if (render == nullptr) return kFileError;
    std::optional<ReplacingFile> file;
    int fd = -1;
    if (toStandardOutput) {
        fd = AnonymousFile();
        if (fd < 0) {
            PrintMessage("<stdout>", WithReason(msg::kOpenFailed, errno));
            return kFileError;
        }
    } else {
        auto created = ReplacingFile::create(out);
        if (!created) {
            PrintMessage(out, WithReason(MessageFor(created.error()), errno));
            return kFileError;
        }
        file.emplace(std::move(*created));
        fd = file->descriptor();
    }
    LyranePlaybackRequest request = RequestFor(image, args);
    request.outputFd = fd;
    request.outputName = toStandardOutput ? "<stdout>" : out.c_str();
    request.format = *format;
    // The limit above holds; the module's own stops a little beyond it.
    request.maxSeconds = static_cast<double>(maxMinutes) * 60.0 + 1.0;
    const int status = render(&request);

    if (toStandardOutput) {
        const bool sent = status == kDone && SendToStandardOutput(fd);
        const int error = errno;
        ::close(fd);
        if (status != kDone) return status;
        if (!sent) {
            PrintMessage("<stdout>", WithReason(msg::kWriteFailed, error));
            return kFileError;
        }
        return kDone;
    }
    if (status != kDone) return status;  // the new file goes with `file`; what was at out stays
    if (const auto committed = file->commit(); !committed) {
        PrintMessage(out, WithReason(MessageFor(committed.error()), errno));
        return kFileError;
    }
    return kDone;
}

}  // namespace lyrane::cli
