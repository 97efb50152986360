/*
 * Holds, as plain data, what the command line needs to know of each command: its name, operands
 * and their least and greatest number, options, help texts and the function that does the work.
 * The same entry drives both sides: the help and usage lines are put together from its texts,
 * while RunCommand parses the words with its options, checks the operand count against its limits
 * and then calls its function. Functions therefore find at least the minimum of operands present
 * and may index them without a test of their own, as RunTranspose does with its second.
 */
#include <climits>

#include "cli/Cli.h"
#include "cli/PlaybackCommands.h"

namespace lyrane::cli {

namespace {

// One entry per command. Its options come from the one table in Options.cpp; a command
// that needs more than the song formats (play, render) loads that part itself when it
// runs (PlaybackCommands.cpp), so the others never load an audio library.
const Command kCommands[] = {
    {"smf",
     "SONG.lrn",
     1,
     1,
     {Option::Output},
     "export the song as a Standard MIDI File",
     "Writes the MIDI file (format 0, one track, 96 ticks per quarter note) to OUT, by\n"
     "default beside the song, with \".mid\" for its extension.\n"
     "Refuses a title of more than 9 lines, a tone outside 0 to 127 and a bad note\n"
     "(then nothing is written).\n",
     RunSmf},
    {"pdb",
     "SONG.lrn",
     1,
     1,
     {Option::Output},
     "export the song as a Palm OS database",
     "Writes the database (type LRNs, creator LRNe) to OUT, by default beside the song,\n"
     "with \".PDB\" for its extension. The database name is the\n"
     "song file's name without its last four bytes (with \"-\" as SONG: OUT's name).\n"
     "Refuses an event text of more than 3088 bytes.\n",
     RunPdb},
    {"musicxml",
     "SONG.lrn",
     1,
     1,
     {Option::Output},
     "export the song as a MusicXML score",
     "Writes a MusicXML 3.1 score of the song to OUT, by default beside the song, with\n"
     "\".musicxml\" for its extension: one part in 4/4 and C major, notes tied over bar\n"
     "lines, dotted values where exact, lengths no value can write tied from several,\n"
     "the tempo, the title and the instrument of the tone. Notation programs such as\n"
     "MuseScore open it.\n"
     "Refuses a tone outside 0 to 127, a bad note and a song of 10000 bars or more.\n",
     RunMusicXml},
    {"abc",
     "SONG.lrn",
     1,
     1,
     {Option::Output},
     "export the song as an ABC tune",
     "Writes an ABC 2.1 tune of the song to OUT, by default beside the song, with\n"
     "\".abc\" for its extension: the same score as musicxml writes, as text that\n"
     "abc2midi, abcm2ps and other ABC programs read.\n"
     "Refuses a tone outside 0 to 127, a bad note and a song of 10000 bars or more.\n",
     RunAbc},
    {"import",
     "SONG.mid",
     1,
     1,
     {Option::Output, Option::Track, Option::Channel},
     "make a song of a Standard MIDI File",
     "Reads a MIDI file (format 0 or 1) and writes a song of one voice of it to OUT, by\n"
     "default beside the MIDI file with \".lrn\" for its extension; a file already\n"
     "there is replaced only when -o names it. The song takes the notes of one channel\n"
     "(the lowest that has notes, or --channel) in every track (or in --track's):\n"
     "where notes overlap, the highest one sounding; the gaps as rests; one line a bar\n"
     "of 4/4. The tone is the channel's first program change, the tempo the first\n"
     "set-tempo, the title the name of the track. What had to change to fit the\n"
     "notation (notes left out or moved by octaves) is told on standard error.\n"
     "Refuses a file that is not a MIDI file or is damaged (the byte where it is),\n"
     "format 2, time in SMPTE frames, and a choice that holds no notes.\n",
     RunImport},
    {"transpose",
     "SONG.lrn N",
     2,
     2,
     {Option::Output, Option::Octaves},
     "move the notes of the song by N semitones",
     "Moves every note of the song N semitones up, or down for a negative N (\"-3\"),\n"
     "or with --octaves N octaves. Only the note names change: lengths, rests,\n"
     "comments, blanks and lines stay byte for byte. Writes the song to OUT, by\n"
     "default to standard output (SONG itself is only rewritten with -o SONG).\n"
     "Refuses, writing nothing, when a note would leave C0 to b9 or land on c1 (which\n"
     "reads as a rest), and names each such note as FILE:LINE:COLUMN: ...: TOKEN.\n",
     RunTranspose,
     true},
    {"check",
     "SONG.lrn...",
     1,
     INT_MAX,
     {},
     "report every problem of the songs",
     "Reads each song and reports, one line each: a file that is not a song, a title\n"
     "of more than 9 lines (FILE:LINE: ...), a tone outside 0 to 127 (FILE:LINE: ...:\n"
     "TONE), every bad note (FILE:LINE:COLUMN: データエラーです: TOKEN, the file's line\n"
     "and the 1-based byte column) and an event text too long for the database.\n"
     "Writes nothing.\n",
     RunCheck},
    {"play",
     "SONG.lrn",
     0,  // none with --list-ports; RunPlay counts them
     1,
     {Option::Repeat, Option::Soundfont, Option::Port, Option::ListPorts},
     "play the song on the audio output or a MIDI port",
     "Plays the song N times in a row, as the window's Play does, and returns when it\n"
     "is done; Ctrl+C stops it (exit status 130). Sound goes to PulseAudio (or\n"
     "PipeWire) or ALSA; with no audio device it plays silently in real time. The\n"
     "soundfont: PATH, else $LYRANE_SOUNDFONT, else Debian's General MIDI soundfont.\n"
     "With --port the song goes to the MIDI port of another synthesizer instead (JACK\n"
     "MIDI or the ALSA sequencer), which makes the sound; no note is left sounding\n"
     "there when the series ends or Ctrl+C stops it. A port that cannot be opened is\n"
     "exit status 3, with the reason. \"lyrane play --list-ports\" prints the name of\n"
     "each port, one a line, JACK's first, and on standard error each MIDI system that\n"
     "has none and why (exit status 3 when no port is found for such a reason).\n"
     "Refuses what Export to SMF refuses.\n",
     RunPlay},
    {"render",
     "SONG.lrn",
     1,
     1,
     {Option::Output, Option::Repeat, Option::Soundfont, Option::MaxMinutes},
     "render the song to a sound file",
     "Writes what play would sound (44.1 kHz, 16-bit stereo, the last notes' release\n"
     "included) to OUT, by default beside the song, with \".wav\" for its extension.\n"
     "OUT's extension gives the format: .wav, .flac or .ogg\n"
     "(Ogg Vorbis); \"-o -\" writes a WAV file to standard output. The file is written\n"
     "as it is rendered, as fast as the machine allows. A song that plays longer than\n"
     "--max-minutes, its repeats included, is refused before any sound is made.\n"
     "Refuses what Export to SMF refuses.\n",
     RunRender},
};

}  // namespace

// The way into the table for the help and for FindCommand, which both walk it from the front.
// Names must differ, since the first match is taken, and "help" would never be reached, because
// RunProgram handles that word before the lookup. A summary is a phrase without capital or full
// stop, and details end with a newline of their own. Where an operand may be a negative number,
// the last field must be true: with it, "transpose a.lrn -3" yields the two operands that the
// entry asks for as both minimum and maximum; without it, "-3" would be refused as an unknown
// option.
std::span<const Command> Commands() {
    // The array turns into a span that carries its length, so a new entry shows up in the help and
    // can be found without a count to update. The span owns nothing and copies nothing; the array
    // lives as long as the program, which is why callers may keep pointers or references to its
    // entries after the span itself is gone. The entries are const, so what a user types never
    // changes them: parsed values travel separately, in the Arguments handed to the command's
    // function beside its entry.
    return kCommands;
}

}  // namespace lyrane::cli
