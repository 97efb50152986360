#pragma once

#include <cstdint>

namespace lyrane {

// Whether a series of playbacks goes on after a notification: while the repeat count
// is above the playbacks finished and nobody asked to stop. So max(1, count) playbacks
// in all: an empty repeat box, 0, 1 and negative counts all play once.
inline bool ShouldPlayAgain(std::int32_t repeatCount, std::int32_t playCount, int stopRequested) {
    return repeatCount > playCount && stopRequested == 0;
}

}  // namespace lyrane
