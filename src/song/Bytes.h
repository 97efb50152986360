#pragma once

#include <cstdint>
#include <vector>

namespace lyrane {

using Bytes = std::vector<std::uint8_t>;

}  // namespace lyrane
