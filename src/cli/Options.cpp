#include "cli/Options.h"

#include <getopt.h>

#include <charconv>
#include <limits>
#include <utility>

namespace lyrane::cli {

namespace {

// The one table of options. A new option is one line here and a name in Option.
constexpr OptionEntry kOptions[] = {
    {Option::Output, 'o', "output", ValueKind::Path, "OUT",
     "write to OUT (\"-\": standard output)"},
    {Option::Repeat, '\0', "repeat", ValueKind::Count, "N",
     "play the song N times in a row (default 1)"},
    {Option::Soundfont, '\0', "soundfont", ValueKind::Path, "PATH",
     "the General MIDI soundfont to play with"},
    {Option::Port, '\0', "port", ValueKind::Name, "NAME",
     "send to the MIDI port NAME, or the only one it begins"},
    {Option::ListPorts, '\0', "list-ports", ValueKind::None, "",
     "list the MIDI ports a song can be sent to, and exit"},
    {Option::MaxMinutes, '\0', "max-minutes", ValueKind::Minutes, "N",
     "refuse a song that plays longer than N minutes (default 60)"},
    {Option::Track, '\0', "track", ValueKind::Count, "N",
     "take the notes of track N only (tracks count from 1)"},
    {Option::Channel, '\0', "channel", ValueKind::Channel, "N",
     "take the notes of channel N (1 to 16)"},
    {Option::Octaves, '\0', "octaves", ValueKind::None, "", "N counts octaves, not semitones"},
    {Option::Help, 'h', "help", ValueKind::None, "", "show this help and exit"},
};
static_assert(std::size(kOptions) == kOptionCount);

// getopt_long's code for an option: its short name, else a number beyond every byte.
int CodeOf(const OptionEntry& entry) {
    return entry.shortName != '\0' ? entry.shortName : 256 + static_cast<int>(entry.option);
}

std::string NameOf(const OptionEntry& entry) {
    return entry.shortName != '\0' ? std::string{'-', entry.shortName}
                                   : "--" + std::string(entry.longName);
}

// The option as the user wrote it, for a message: "--outptu=x" as "--outptu".
std::string AsWritten(std::string_view word) {
    return std::string(word.substr(0, word.find('=')));
}

std::optional<std::int64_t> WholeNumber(std::string_view text, std::int64_t low,
                                        std::int64_t high) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end || value < low || value > high)
        return std::nullopt;
    return value;
}

// The value read by the option's kind, or the usage problem.
std::optional<std::int64_t> ReadValue(const OptionEntry& entry, const std::string& value,
                                      std::string& problem) {
    const std::string name = NameOf(entry);
    if (value.empty()) {
        problem = name + " needs a value";
        return std::nullopt;
    }
    std::optional<std::int64_t> number = 0;
    switch (entry.kind) {
        case ValueKind::None:
        case ValueKind::Path:
        case ValueKind::Name:
            break;
        case ValueKind::Count:
            number = WholeNumber(value, 1, std::numeric_limits<std::int32_t>::max());
            if (!number) problem = name + " needs a whole number from 1 up, not " + value;
            break;
        case ValueKind::Minutes:
            number = WholeNumber(value, 1, kMaxMinutes);
            if (!number)
                problem = name + " needs a whole number of minutes from 1 to " +
                          std::to_string(kMaxMinutes) + ", not " + value;
            break;
        case ValueKind::Channel:
            number = WholeNumber(value, 1, 16);
            if (!number) problem = name + " needs a channel from 1 to 16, not " + value;
            break;
    }
    return number;
}

// "-3", "-12": a minus and digits only.
bool IsNegativeNumber(std::string_view word) {
    return word.size() > 1 && word[0] == '-' &&
           word.find_first_not_of("0123456789", 1) == std::string_view::npos;
}

Parsed Usage(std::string problem) {
    Parsed parsed;
    parsed.outcome = Parsed::Outcome::Usage;
    parsed.problem = std::move(problem);
    return parsed;
}

}  // namespace

std::span<const OptionEntry> AllOptions() {
    return kOptions;
}

const OptionEntry& EntryOf(Option option) {
    for (const OptionEntry& entry : kOptions)
        if (entry.option == option) return entry;
    return kOptions[0];
}

const std::string& Arguments::text(Option option) const {
    static const std::string kNone;
    const auto& value = m_values[Index(option)];
    return value ? *value : kNone;
}

std::int64_t Arguments::number(Option option, std::int64_t fallback) const {
    return has(option) ? m_numbers[Index(option)] : fallback;
}

void Arguments::set(Option option, std::string value, std::int64_t number) {
    m_values[Index(option)] = std::move(value);
    m_numbers[Index(option)] = number;
}

Parsed ParseArguments(OptionSet options, std::span<const std::string> args, bool negativeNumbers) {
    // "-": operands come back in order as code 1, whatever POSIXLY_CORRECT says; ":":
    // getopt prints nothing and tells a missing value from an unknown option.
    std::string shortOptions = "-:";
    std::vector<option> longOptions;
    for (const OptionEntry& entry : kOptions) {
        if (entry.option != Option::Help && !options.contains(entry.option)) continue;
        const int hasValue = entry.kind == ValueKind::None ? no_argument : required_argument;
        if (entry.shortName != '\0') {
            shortOptions += entry.shortName;
            if (hasValue == required_argument) shortOptions += ':';
        }
        longOptions.push_back({entry.longName.data(), hasValue, nullptr, CodeOf(entry)});
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});

    // getopt reorders the pointers, never the words; the words stay ours.
    std::vector<std::string> words;
    words.reserve(args.size() + 1);
    words.emplace_back("lyrane");
    // A first operand of nothing, dropped again, so that getopt has begun its scan
    // before the first real word, which may be a negative number.
    if (negativeNumbers) words.emplace_back();
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    Parsed parsed;
    parsed.outcome = Parsed::Outcome::Run;
    ::optind = 0;  // a fresh scan, state and all
    ::opterr = 0;
    bool placeholder = negativeNumbers;
    for (;;) {
        // optind is the word getopt reads next. A word of digits behind a minus cannot
        // be one it has begun (that would be a group of options, and none is named by a
        // digit), nor the value of an option (getopt takes a value in the same call as
        // its option), so it can be taken here as an operand before getopt sees it.
        if (negativeNumbers && ::optind > 0 && ::optind < argc &&
            IsNegativeNumber(argv[static_cast<std::size_t>(::optind)])) {
            parsed.arguments.operands.emplace_back(argv[static_cast<std::size_t>(::optind)]);
            ++::optind;
            continue;
        }
        const int code =
            ::getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
        if (code == -1) break;
        const char* word = argv[static_cast<std::size_t>(::optind - 1)];
        if (code == 1) {
            if (!std::exchange(placeholder, false))
                parsed.arguments.operands.emplace_back(::optarg);
            continue;
        }
        if (code == '?') {
            if (::optopt != 0 && word[0] == '-' && word[1] == '-')
                return Usage("option " + AsWritten(word) + " takes no value");
            if (::optopt != 0) return Usage(std::string("unknown option -") + char(::optopt));
            return Usage("unknown option " + AsWritten(word));
        }
        if (code == ':') {
            // optopt is the code of the option whose value is missing.
            for (const OptionEntry& entry : kOptions)
                if (CodeOf(entry) == ::optopt) return Usage(NameOf(entry) + " needs a value");
            return Usage(std::string(word) + " needs a value");
        }
        const OptionEntry* entry = nullptr;
        for (const OptionEntry& s : kOptions)
            if (CodeOf(s) == code) entry = &s;
        if (entry == nullptr) return Usage("unknown option " + AsWritten(word));
        if (entry->option == Option::Help) {
            parsed.outcome = Parsed::Outcome::Help;
            return parsed;
        }
        if (parsed.arguments.has(entry->option))
            return Usage("option " + NameOf(*entry) + " given twice");
        if (entry->kind == ValueKind::None) {
            parsed.arguments.set(entry->option, {}, 1);
            continue;
        }
        const std::string value = ::optarg != nullptr ? ::optarg : "";
        // A value in a word of its own that reads like an option: the value was left out.
        if (::optarg == word && value.starts_with("--"))
            return Usage(NameOf(*entry) + " needs a value (to name a file '" + value +
                         "', write --" + std::string(entry->longName) + "=" + value + ")");
        std::string problem;
        const auto number = ReadValue(*entry, value, problem);
        if (!number) return Usage(problem);
        parsed.arguments.set(entry->option, value, *number);
    }
    // Behind "--" every word is an operand.
    for (int i = ::optind; i < argc; ++i)
        parsed.arguments.operands.emplace_back(argv[static_cast<std::size_t>(i)]);
    return parsed;
}

std::string UsageOptions(OptionSet options) {
    std::string text;
    for (const OptionEntry& entry : kOptions) {
        if (entry.option == Option::Help || !options.contains(entry.option)) continue;
        text += " [" + NameOf(entry);
        if (entry.kind != ValueKind::None) text += " " + std::string(entry.valueName);
        text += "]";
    }
    return text;
}

std::string OptionsHelp(OptionSet options) {
    constexpr std::size_t kColumn = 24;
    std::string text;
    for (const OptionEntry& entry : kOptions) {
        if (entry.option != Option::Help && !options.contains(entry.option)) continue;
        std::string line = entry.shortName != '\0' ? std::string("  -") + entry.shortName + ", "
                                                   : std::string("      ");
        line += "--" + std::string(entry.longName);
        if (entry.kind != ValueKind::None) line += "=" + std::string(entry.valueName);
        line += line.size() + 2 <= kColumn ? std::string(kColumn - line.size(), ' ') : "  ";
        text += line + std::string(entry.help) + "\n";
    }
    return text;
}

}  // namespace lyrane::cli
