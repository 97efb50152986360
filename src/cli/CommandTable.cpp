#include "cli/Cli.h"
#include "cli/PlaybackCommands.h"

namespace lyrane::cli {

namespace {

// One line per command. A command that needs more than the song formats (play,
// render) lives in a file of its own in this folder, declares its run function in its
// own header, and adds its line below; the library it needs is linked in
// src/cli/CMakeLists.txt.
const Command kCommands[] = {
    {"smf", "SONG.lrn [-o OUT]", "export the song as a Standard MIDI File",
     "  Writes the MIDI file (format 0, one track, 96 ticks per quarter note) to OUT,\n"
     "  by default beside the song, with \".mid\" for its extension.\n"
     "  Refuses a title of more than 9 lines, a tone outside 0 to 127 and a bad note\n"
     "  (then nothing is written).\n",
     RunSmf},
    {"pdb", "SONG.lrn [-o OUT]", "export the song as a Palm OS database",
     "  Writes the database (type LRNs, creator LRNe) to OUT, by default beside the\n"
     "  song, with \".PDB\" for its extension. The database name is the\n"
     "  song file's name without its last four bytes (with \"-\" as SONG: OUT's name).\n"
     "  Refuses an event text of more than 3088 bytes.\n",
     RunPdb},
    {"check", "SONG.lrn...", "report every problem of the songs",
     "  Reads each song and reports, one line each: a file that is not a song,\n"
     "  a title of more than 9 lines (FILE:LINE: ...), a tone outside 0 to 127\n"
     "  (FILE:LINE: ...: TONE), every bad note (FILE:LINE:COLUMN: データエラーです: TOKEN,\n"
     "  the file's line and the 1-based byte column) and an event text too long for\n"
     "  the database. Writes nothing.\n",
     RunCheck},
    {"play", "SONG.lrn [--repeat N] [--soundfont PATH]", "play the song on the audio output",
     "  Plays the song max(1, N) times in a row (N is 1 unless given), as the window's\n"
     "  Play does, and returns when it is done; Ctrl+C stops it (exit status 130).\n"
     "  Sound goes to PulseAudio (or PipeWire) or ALSA; with no audio device it plays\n"
     "  silently in real time. The soundfont: PATH, else $LYRANE_SOUNDFONT, else\n"
     "  Debian's General MIDI soundfont. Refuses what Export to SMF refuses.\n",
     RunPlay},
    {"render", "SONG.lrn [-o OUT.wav] [--repeat N] [--soundfont PATH]",
     "render the song to a WAV file",
     "  Writes what play would sound (44.1 kHz, 16-bit stereo, the last notes' release\n"
     "  included) to OUT.wav, by default to the song's path without its last four bytes\n"
     "  followed by \".wav\". Rendered as fast as the machine allows.\n",
     RunRender},
};

}  // namespace

std::span<const Command> Commands() {
    return kCommands;
}

}  // namespace lyrane::cli
