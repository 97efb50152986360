#pragma once

#include "cli/Cli.h"

namespace lyrane::cli {

// `lyrane play`: sounds the song on the system's audio output, repeated as asked.
int RunPlay(const Command& command, const Arguments& args);
// `lyrane render`: writes what play would sound into a sound file, offline.
int RunRender(const Command& command, const Arguments& args);

}  // namespace lyrane::cli
