// ReadSongFile on arbitrary bytes. A file that loads must come back as the same song
// after WriteSongFile and a second ReadSongFile, having warned of each line limit it
// passed; one that does not load must have shown exactly one warning and left the focus
// alone.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "song/AtomicFile.h"
#include "song/MemoryEditor.h"
#include "song/Messages.h"
#include "song/SongFile.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// One directory for the whole run, removed at exit.
const std::string& SongPath() {
    static const std::string path = [] {
        char pattern[] = "/tmp/lyrane-fuzz-song-XXXXXX";
        Check(::mkdtemp(pattern) != nullptr);
        static std::string directory(pattern);
        std::atexit([] {
            ::unlink((directory + "/song.lrn").c_str());
            ::rmdir(directory.c_str());
        });
        // The flush to the disk is what makes a save safe, not what is fuzzed here.
        lyrane::detail::ReplacingFileOps().fsync = [](int) { return 0; };
        return directory + "/song.lrn";
    }();
    return path;
}

int ReadBytes(lyrane::SongWindow& window, const std::uint8_t* data, std::size_t size) {
    // fmemopen takes no null buffer, even for size 0.
    static char none = 0;
    void* buffer = size == 0 ? static_cast<void*>(&none) : const_cast<std::uint8_t*>(data);
    std::FILE* stream = ::fmemopen(buffer, size, "rb");
    Check(stream != nullptr);
    return lyrane::ReadSongFile(window, stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lyrane;
    MemorySongWindow window;
    if (ReadBytes(window, data, size) != 0) {
        Check(window.shown().size() == 1);
        Check(window.shown()[0].icon == MessageIcon::Warning);
        Check(window.shown()[0].caption == MessageCaption::None);
        Check(window.playFocused() == 0);
        return 0;
    }
    Check(window.playFocused() == 1);
    Check(!window.anyModified());

    // A song read whole has shown a warning for each line limit it passed, and nothing
    // else.
    const Song read = SongFromEditors(window);
    std::vector<std::string> warnings;
    if (read.titleLines.size() > kMaxTitleLines) warnings.emplace_back(msg::kTitleTooLong);
    if (read.eventLines.size() > kMaxEventLines) warnings.emplace_back(msg::kTooManySteps);
    Check(window.shown().size() == warnings.size());
    for (std::size_t i = 0; i < warnings.size(); ++i) Check(window.shown()[i].text == warnings[i]);
    // A title line beginning with ")TN" would have ended the title section, and no line
    // holds an LF: a line ends there.
    for (const std::string& line : read.titleLines) Check(line.rfind(")TN", 0) != 0);
    for (const auto* lines : {&read.titleLines, &read.eventLines}) {
        for (const std::string& line : *lines) Check(line.find('\n') == std::string::npos);
    }
    Check(read.tone.find('\n') == std::string::npos);
    Check(read.tempo.find('\n') == std::string::npos);

    // Written and read back: the same song, except that an empty tone or tempo is
    // written as "0" or "120". A CR inside or at the end of a line survives, since only
    // the CR right before an LF is dropped and the writer adds its own.
    Check(WriteSongFile(window, SongPath()));
    Check(window.songFileName() == SongPath());
    MemorySongWindow again;
    std::FILE* stream = std::fopen(SongPath().c_str(), "rb");
    Check(stream != nullptr);
    Check(ReadSongFile(again, stream) == 0);
    Song expected = read;
    if (expected.tone.empty()) expected.tone = "0";
    if (expected.tempo.empty()) expected.tempo = "120";
    Check(SongFromEditors(again) == expected);
    Check(SongFileText(SongFromEditors(again)) == SongFileText(read));
    return 0;
}
