// LiveTimeline under arbitrary edit scripts, against the timeline of the whole song.
// Input: edits separated by NUL bytes; an edit is a byte choosing the first paragraph,
// a byte choosing how many to remove, then the new paragraphs separated by 0x01, each
// split into lines at LF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "SongFromBytes.h"
#include "song/LiveTimeline.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lyrane;
    std::string_view input = fuzz::AsText(data, size);
    std::vector<LiveTimeline::Paragraph> mirror;
    LiveTimeline live;
    Song song;
    song.titleLines = {"t"};
    while (!input.empty()) {
        const std::size_t end = std::min(input.find('\0'), input.size());
        std::string_view edit = input.substr(0, end);
        input.remove_prefix(std::min(end + 1, input.size()));
        if (edit.size() < 2) continue;
        const std::size_t first = static_cast<unsigned char>(edit[0]) % (mirror.size() + 1);
        const std::size_t removed =
            static_cast<unsigned char>(edit[1]) % (mirror.size() - first + 1);
        std::vector<LiveTimeline::Paragraph> added;
        for (std::string_view text = edit.substr(2); !text.empty();) {
            const std::size_t cut = std::min(text.find('\x01'), text.size());
            added.push_back(fuzz::SplitLines(text.substr(0, cut)));
            text.remove_prefix(std::min(cut + 1, text.size()));
        }
        mirror.erase(mirror.begin() + static_cast<std::ptrdiff_t>(first),
                     mirror.begin() + static_cast<std::ptrdiff_t>(first + removed));
        mirror.insert(mirror.begin() + static_cast<std::ptrdiff_t>(first), added.begin(),
                      added.end());
        live.replace(first, removed, std::move(added));

        song.eventLines.clear();
        for (const auto& p : mirror)
            song.eventLines.insert(song.eventLines.end(), p.begin(), p.end());
        const Timeline whole(song.eventLines);
        Check(live.timeline().tokens() == whole.tokens());
        Check(live.timeline().totalTicks() == whole.totalTicks());
        Check(live.lineCount() == song.eventLines.size());
        Check(SongProblems(song, live) == SongProblems(song));
    }
    return 0;
}
