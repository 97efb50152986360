#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Options.h"
#include "song/Bytes.h"
#include "song/Song.h"
#include "song/Timeline.h"

namespace lyrane::cli {

// Exit statuses of the `lyrane` program.
inline constexpr int kDone = 0;
inline constexpr int kRefused = 1;    // the song was refused (its data, or its format)
inline constexpr int kUsage = 2;      // wrong usage
inline constexpr int kFileError = 3;  // a file could not be read or written

// One command of the command line: `lyrane NAME ...`. A new command is one entry of the
// table in CommandTable.cpp and its run function.
struct Command {
    std::string_view name;
    std::string_view operands;  // as usage shows them: "SONG.lrn", "SONG.lrn..."
    int minOperands;
    int maxOperands;
    OptionSet options;         // the options it takes (--help always)
    std::string_view summary;  // one line
    std::string_view details;  // the rest of its help, lines ending in '\n'
    // Runs the command on its arguments, read and counted; returns the exit status.
    int (*run)(const Command& command, const Arguments& args);
    // An operand may be a negative number ("-3"), read as such and not as options.
    bool negativeNumbers = false;
};

// Every command, in the order --help lists them (CommandTable.cpp).
std::span<const Command> Commands();

// Runs the program on its arguments (without the program name).
int Run(std::span<const std::string> args);

// --- what the commands share

// "-" names standard input (as SONG) and standard output (as OUT).
inline constexpr std::string_view kStandardStream = "-";

// "lyrane smf SONG.lrn [-o OUT]": the command as its usage line shows it.
std::string UsageLine(const Command& command);

// Prints "lyrane COMMAND: problem", the command's usage line and where to read more;
// returns kUsage.
int UsageError(const Command& command, std::string_view problem);

// A song read from a file (or standard input), with where its lines stood.
struct LoadedSong {
    std::string path;  // as given; "-" for standard input
    std::string name;  // as messages name it: the path, or "<stdin>"
    Song song;
    // File line (1-based) of the first title line, the tone line and the first event
    // line: a file line is a song line on the command line.
    int titleLine() const { return 3; }
    int toneLine() const { return static_cast<int>(song.titleLines.size()) + 4; }
    int eventLine() const { return static_cast<int>(song.titleLines.size()) + 8; }
};

// Reads a song file through ReadSongFile; its messages (and a file that cannot be read)
// are printed as "NAME: message". On failure returns the exit status instead.
struct LoadResult {
    std::optional<LoadedSong> song;
    int status = kDone;
};
LoadResult LoadSong(const std::string& path);

// Writes bytes to path ("-": standard output) through WriteFileReplacing; prints the
// failure as "PATH: message (reason)". Returns kDone or kFileError.
int WriteOutput(const std::string& path, std::span<const std::uint8_t> bytes);
// The same for an output made in pieces and never held whole: produce calls write with
// each piece in order, stops when write returns false, and returns false then.
using PieceWriter = std::function<bool(std::span<const std::uint8_t>)>;
int WriteOutput(const std::string& path, const std::function<bool(const PieceWriter&)>& produce);

// Where an export goes: -o, or beside the song file by the export path rule
// (exportPath). Nothing, after the usage message, for a song from standard input
// without -o.
std::optional<std::string> OutputPath(const Command& command, const Arguments& args,
                                      std::string (*exportPath)(std::string_view));
// Writes an export through WriteOutput and says where it went, as the window does.
int Export(const std::string& path, const std::function<bool(const PieceWriter&)>& produce);

// Prints "context: message" on standard error, both through ForTerminal.
void PrintMessage(std::string_view context, std::string_view message);
// "message (the system's reason for error)".
std::string WithReason(std::string_view message, int error);

// Text quoted from a file name or a song, made safe for a terminal: control bytes are
// written as \t, \n, \r or \xNN (\x1b), and so is every byte that is neither part of a
// UTF-8 character nor of a Shift-JIS one. A C1 control (U+0080 to U+009F) in UTF-8 is
// escaped byte by byte too. Printable ASCII (the backslash included), UTF-8 characters
// and Shift-JIS characters are kept as they are: a song's Japanese title reads as the
// song holds it.
std::string ForTerminal(std::string_view text);

// One problem of a song, as `lyrane check` lists it: "NAME:LINE:COLUMN: message: what"
// (LINE and COLUMN left out when 0, ": what" when empty).
struct Problem {
    int line = 0;
    int column = 0;
    std::string_view message;
    std::string what;
};

// What keeps the song from the MIDI export, in the order the export tests it: a title
// of more than 9 lines, a tone outside 0 to 127, then every bad note, then a song too
// large for a MIDI file. ForEachSmfProblem keeps none of them (a long line of bad notes
// has millions), FirstSmfProblem the first.
void ForEachSmfProblem(const LoadedSong& song, const std::function<void(const Problem&)>& visit);
std::optional<Problem> FirstSmfProblem(const LoadedSong& song);
std::vector<Problem> SmfProblems(const LoadedSong& song);
// The MIDI image of the song, or nothing when the export refuses it (after printing the
// first problem as check prints it).
std::optional<Bytes> SmfImageOf(const LoadedSong& song);
// What keeps it from the database export: an event text over kPdbMaxEventText bytes.
std::optional<Problem> PdbProblem(const LoadedSong& song);
// The first problem of a kind (a tone out of range, a bad note...), as check prints it.
std::optional<Problem> FirstProblemOf(const LoadedSong& song, SongProblem::Kind kind);
void PrintProblem(const LoadedSong& song, const Problem& problem);

// --- the commands of the song formats

int RunSmf(const Command& command, const Arguments& args);
int RunPdb(const Command& command, const Arguments& args);
int RunCheck(const Command& command, const Arguments& args);

// --- the commands that bring melodies in and out (MelodyCommands.cpp)

int RunImport(const Command& command, const Arguments& args);
int RunTranspose(const Command& command, const Arguments& args);
int RunMusicXml(const Command& command, const Arguments& args);
int RunAbc(const Command& command, const Arguments& args);

}  // namespace lyrane::cli
