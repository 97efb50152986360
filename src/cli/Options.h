#pragma once

// The options of the command line: one table of every option a command may take, and
// one parser (getopt_long) that reads a command's arguments by it.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lyrane::cli {

// Every option of every command; a command lists those it takes.
enum class Option : std::uint8_t {
    Help,
    Output,
    Repeat,
    Soundfont,
    MaxMinutes,
    Track,
    Channel,
    Octaves,
    Port,
    ListPorts,
};
inline constexpr std::size_t kOptionCount = 10;

// What an option's value has to be.
enum class ValueKind : std::uint8_t {
    None,     // a flag
    Path,     // a file name, not empty
    Name,     // a name of something else, not empty
    Count,    // a whole number from 1 to 2147483647
    Minutes,  // a whole number of minutes from 1 to kMaxMinutes
    Channel,  // a MIDI channel, 1 to 16
};

// The longest render a command takes, in minutes: six hours of 16-bit stereo at 44.1 kHz
// still fit the 4 GB a WAV file can count.
inline constexpr std::int64_t kMaxMinutes = 360;

struct OptionEntry {
    Option option;
    char shortName;  // '\0': only the long name
    std::string_view longName;
    ValueKind kind;
    std::string_view valueName;  // as usage and help show the value
    std::string_view help;       // one line, for the command's --help
};

// The options a command takes, in the order of the table.
class OptionSet {
public:
    constexpr OptionSet(std::initializer_list<Option> options) {
        for (Option option : options) m_bits |= Bit(option);
    }
    constexpr bool contains(Option option) const { return (m_bits & Bit(option)) != 0; }

private:
    static constexpr std::uint32_t Bit(Option option) {
        return std::uint32_t{1} << static_cast<unsigned>(option);
    }
    std::uint32_t m_bits = 0;
};

// Every option, in the order usage lines and help list them.
std::span<const OptionEntry> AllOptions();
const OptionEntry& EntryOf(Option option);

// A command's arguments once read: its operands and the options given.
class Arguments {
public:
    std::vector<std::string> operands;

    bool has(Option option) const { return m_values[Index(option)].has_value(); }
    // The value as given; empty when the option was not given.
    const std::string& text(Option option) const;
    // The value of a Count or Minutes option, or fallback when it was not given.
    std::int64_t number(Option option, std::int64_t fallback) const;

    void set(Option option, std::string value, std::int64_t number);

private:
    static std::size_t Index(Option option) { return static_cast<std::size_t>(option); }
    std::array<std::optional<std::string>, kOptionCount> m_values;
    std::array<std::int64_t, kOptionCount> m_numbers{};
};

// What reading a command's arguments came to.
struct Parsed {
    enum class Outcome { Run, Help, Usage };
    Outcome outcome = Outcome::Usage;
    Arguments arguments;
    std::string problem;  // for Usage: what is wrong, in one line
};

// Reads args (the words after the command's name) by the options the command takes:
// "--output=FILE", "--output FILE", "-oFILE", "-o FILE", unambiguous abbreviations of
// long names, options before, between and after the operands, and "--" before operands
// that begin with '-'. "-" alone is an operand (standard input or output). A usage
// problem: an option the command does not take, a missing or empty value, a value
// detached from its option that begins with "--" (an option put where the value was
// forgotten), a value that is not what the option needs, and an option given twice.
// --help is acted on where it stands: the options before it are read first. The
// operands are counted by the caller. With negativeNumbers, a word that is a minus and
// digits ("-3") is an operand, not a group of options: no option is named by a digit.
Parsed ParseArguments(OptionSet options, std::span<const std::string> args,
                      bool negativeNumbers = false);

// "[-o OUT] [--repeat N] ...": the options of a set as a usage line shows them (--help
// left out), and "  -o, --output=OUT   help" lines for the command's --help.
std::string UsageOptions(OptionSet options);
std::string OptionsHelp(OptionSet options);

}  // namespace lyrane::cli
