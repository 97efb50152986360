#pragma once

#include <string_view>

namespace lyrane {

// The General MIDI name of a program (the tone), 0 to 127; empty for any other.
std::string_view GeneralMidiProgramName(int program);

}  // namespace lyrane
