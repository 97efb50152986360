#pragma once

#include <span>
#include <string>

#include "cli/Cli.h"

namespace lyrane::cli {

// `lyrane play`: sounds the song on the system's audio output, repeated as asked.
int RunPlay(const Command& command, std::span<const std::string> args);
// `lyrane render`: writes what play would sound as a WAV file, offline.
int RunRender(const Command& command, std::span<const std::string> args);

}  // namespace lyrane::cli
