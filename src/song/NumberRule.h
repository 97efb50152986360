#pragma once

#include <cstdint>
#include <string_view>

namespace lyrane {

// Reads a number the way the C library's atol does: leading white space, an
// optional sign, then decimal digits up to the first other byte; no digits gives 0.
// A value beyond the signed 32-bit range saturates at that range's ends.
std::int32_t ReadNumber(std::string_view text);

}  // namespace lyrane
