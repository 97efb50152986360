#pragma once

#include <cstddef>

namespace lyrane {

// The largest song file the window opens. The editors lay out about 3 MB of text a
// second here (bench/WindowOpenBench.cpp), so a file of this size keeps the window busy
// for a few tenths of a second at most; lyrane reads larger files.
inline constexpr std::size_t kWindowSongFileBytes = std::size_t(1) << 20;

// The most the user may bring into the event editor (characters as Shift-JIS counts
// them, a line break two). The file written adds a CR LF for every displayed line, at
// worst about one for every three characters, so a song typed or pasted up to this
// still opens in the window again.
inline constexpr int kMemo1Chars = 256 * 1024;

}  // namespace lyrane
