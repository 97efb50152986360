// The program's own words around the commands: finding the command, its --help and the
// program's, --version, usage errors, and standard output that cannot be written.
#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string>

#include "Version.h"
#include "cli/Cli.h"
#include "song/Messages.h"

namespace lyrane::cli {

namespace {

// The result of fwrite is not looked at here: a failed write leaves the stream's error flag set,
// and Run tests that once at the end.
void PrintOut(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string Capitalized(std::string_view text) {
    std::string result(text);
    // Without the test for empty text, the first character would be read from a string that has
    // none.
    if (!result.empty()) result[0] = static_cast<char>(std::toupper(result[0]));
    return result;
}

// Shared by the program's help and each command's, so the two lists of exit statuses cannot drift
// apart.
constexpr std::string_view kExitStatus =
    "Exit status:\n"
    "  0  done\n"
    "  1  the song was refused (not a song file, or data the command cannot take)\n"
    "  2  wrong usage\n"
    "  3  a file could not be read or written\n";

void PrintHelp() {
    std::string text =
        "Usage: lyrane COMMAND ARGUMENTS...\n"
        "  or:  lyrane COMMAND --help\n"
        "Exports, imports, transposes, checks, plays and renders Lyrane songs (.lrn\n"
        "files) without the window. The files it writes hold the same bytes as the\n"
        "window's exports of the same song; a line of the song file is a line of the\n"
        "song (nothing is wrapped).\n"
        "\n"
        "Commands:\n";
    // The commands appear in the order of the table, so moving an entry there moves it here.
    for (const Command& command : Commands()) {
        text += "  " + UsageLine(command) + "\n";
        text += "      " + std::string(command.summary) + "\n";
    }
    text +=
        "\n"
        "Options:\n"
        "  -h, --help              show this help and exit\n"
        "      --version           show the version and exit\n"
        "\n"
        "SONG \"-\" reads the song from standard input; \"-o -\" writes to standard output.\n"
        "Messages go to standard error, in the program's own words, as \"FILE: message\".\n"
        "A written file is put in place only once all of it is written: on a failure the\n"
        "file that was there stays as it was.\n"
        "\n";
    text += kExitStatus;
    PrintOut(text);
}

// Built from the command's table entry alone. The summary stands there without a capital or a full
// stop, because PrintHelp shows it bare; both are added here.
void PrintCommandHelp(const Command& command) {
    std::string text = "Usage: " + UsageLine(command) + "\n";
    text += Capitalized(command.summary) + ".\n\n";
    text += command.details;
    // OptionsHelp ends each of its lines itself and lists --help even for an empty set, so the
    // newline added after it makes the blank line.
    text += "\nOptions:\n" + OptionsHelp(command.options) + "\n";
    text += "SONG \"-\" reads the song from standard input.\n\n";
    text += kExitStatus;
    PrintOut(text);
}

void PrintVersion() {
    std::string text = "lyrane (Lyrane Win) " + std::string(kVersion) + "\n";
    text += kVersionNotice;
    PrintOut(text);
}

// For mistakes made before a command is known; once there is one, UsageError names it and shows
// its usage line. The problem may quote the user's words, hence ForTerminal.
int GeneralUsageError(std::string_view problem) {
    std::string text = "lyrane: " + ForTerminal(problem) + "\nTry 'lyrane --help'.\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    return kUsage;
}

// The match is exact, case included. The pointer leads into the static table, so it stays valid
// after the span is gone; nullptr means no such command.
const Command* FindCommand(std::string_view name) {
    for (const Command& command : Commands())
        if (command.name == name) return &command;
    return nullptr;
}

int RunCommand(const Command& command, std::span<const std::string> args) {
    // negativeNumbers lets a word such as "-3" through as an operand instead of an unknown option.
    const Parsed parsed = ParseArguments(command.options, args, command.negativeNumbers);
    switch (parsed.outcome) {
        // Help is answered before the operands are counted, so "lyrane smf --help" works without a
        // song.
        case Parsed::Outcome::Help:
            PrintCommandHelp(command);
            return kDone;
        case Parsed::Outcome::Usage:
            return UsageError(command, parsed.problem);
        case Parsed::Outcome::Run:
            break;
    }
    // Made an int to compare with the table's limits, which are ints: check has INT_MAX as its
    // maximum.
    const auto count = static_cast<int>(parsed.arguments.operands.size());
    if (count < command.minOperands)
        return UsageError(command, "missing " + std::string(command.operands));
    // Operands count from 0, so the index maxOperands is the first word too many: "smf a.lrn
    // b.lrn" has a maximum of 1, and operands[1] is "b.lrn".
    if (count > command.maxOperands)
        return UsageError(command,
                          "unexpected argument " + parsed.arguments.operands[command.maxOperands]);
    return command.run(command, parsed.arguments);
}

// The program's own options, before the command: --help and --version.
int RunProgram(std::span<const std::string> args) {
    if (args.empty()) return GeneralUsageError("no command given");
    // --help shares the code of -h, so one test serves both; 256 lies beyond every byte, so
    // --version cannot collide with a short option.
    enum { kHelp = 'h', kVersionCode = 256 };
    const option longOptions[] = {
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersionCode},
        {nullptr, 0, nullptr, 0},
    };
    // getopt_long takes pointers to writable characters and begins at word 1, so the arguments are
    // copied and a program name is put in front.
    std::vector<std::string> words(args.begin(), args.end());
    words.insert(words.begin(), "lyrane");
    std::vector<char*> argv;
    // The pointers lead into the strings of words, which must not grow or change from here on.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::optind = 0;
    ::opterr = 0;
    // "+": the first word that is no option is the command; its words are its own.
    const int code =
        ::getopt_long(static_cast<int>(words.size()), argv.data(), "+:h", longOptions, nullptr);
    if (code == kHelp) {
        PrintHelp();
        return kDone;
    }
    if (code == kVersionCode) {
        PrintVersion();
        return kDone;
    }
    if (code != -1) {
        const std::string word = argv[static_cast<std::size_t>(::optind - 1)];
        return GeneralUsageError("unknown option " + word.substr(0, word.find('=')));
    }
    // optind counts the program name put in front, args does not. For "lyrane smf a.lrn" optind is
    // 1 and first is 0; for "lyrane -- smf" they are 2 and 1.
    const std::size_t first = static_cast<std::size_t>(::optind - 1);
    // Reached with "--" alone: optind is 2, first is 1, and args holds one word.
    if (first >= args.size()) return GeneralUsageError("no command given");
    const std::string& name = args[first];
    // "help" is no entry of the table, so it is caught before the lookup; "lyrane help smf" prints
    // what "lyrane smf --help" does.
    if (name == "help") {
        if (first + 1 == args.size()) {
            PrintHelp();
            return kDone;
        }
        const Command* command = FindCommand(args[first + 1]);
        if (command == nullptr) return GeneralUsageError("unknown command " + args[first + 1]);
        PrintCommandHelp(*command);
        return kDone;
    }
    const Command* command = FindCommand(name);
    if (command == nullptr) return GeneralUsageError("unknown command " + name);
    return RunCommand(*command, args.subspan(first + 1));
}

}  // namespace

// Also called by the commands themselves, for mistakes that the option table and operand counts
// cannot express, such as an amount out of range in transpose.
int UsageError(const Command& command, std::string_view problem) {
    // The problem quotes the words given, which reach the terminal escaped.
    std::string text = "lyrane " + std::string(command.name) + ": " + ForTerminal(problem) +
                       "\nUsage: " + UsageLine(command) + "\nTry 'lyrane " +
                       std::string(command.name) + " --help'.\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    return kUsage;
}

std::string UsageLine(const Command& command) {
    // UsageOptions begins each option with its own space, so none is added here: smf gives "lyrane
    // smf SONG.lrn [-o OUT]", and check, which has no options, ends after its operands.
    return "lyrane " + std::string(command.name) + " " + std::string(command.operands) +
           UsageOptions(command.options);
}

int Run(std::span<const std::string> args) {
    // The command must have finished before the flush below, or output written later would go
    // unchecked.
    const int status = RunProgram(args);
    // What went to standard output must have arrived: a full disk or a closed pipe
    // behind it is a failed write, not a success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        // EIO stands in when errno holds nothing, so that the message still has a reason.
        PrintMessage("<stdout>", WithReason(msg::kWriteFailed, errno != 0 ? errno : EIO));
        // The larger status wins: a success becomes kFileError, while the 130 of a play stopped by
        // Ctrl+C is kept.
        return std::max(status, kFileError);
    }
    return status;
}

}  // namespace lyrane::cli
