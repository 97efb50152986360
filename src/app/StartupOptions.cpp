/*
 * Reads the command line in two passes and holds the texts that answer it. EarlyOptions only looks
 * for help and version and leaves argv as it is; ParseStartupOptions lets getopt_long take the
 * options and keeps what is left as songs.
 */
#include "app/StartupOptions.h"

#include <getopt.h>

#include <cstring>

#include "Version.h"

namespace lyrane {

namespace {

// 'V' is only the value returned for --version; it is missing from the short option string, so -V
// is an unknown option.
constexpr option kOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

// Compares whole words only. A shortened form that getopt_long accepts, such as --vers, is first
// seen by ParseStartupOptions.
StartupOptions EarlyOptions(int argc, char** argv) {
    StartupOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            options.help = true;
        if (std::strcmp(argv[i], "--version") == 0) options.version = true;
    }
    return options;
}

StartupOptions ParseStartupOptions(int argc, char** argv) {
    StartupOptions options;
    optind = 0;  // from the start, also when called again
    for (;;) {
        const int c = ::getopt_long(argc, argv, "h", kOptions, nullptr);
        if (c == -1) break;
        if (c == 'h') {
            options.help = true;
        } else if (c == 'V') {
            options.version = true;
        } else {
            // The loop goes on after an error, so the options and songs that follow are still
            // gathered.
            options.error = "unknown option";
        }
    }
    // getopt_long has moved the other arguments behind the options by now: "a.lrn --version b.lrn"
    // sets version and leaves a.lrn and b.lrn from optind on.
    for (int i = optind; i < argc; ++i) options.songs.emplace_back(argv[i]);
    return options;
}

std::string HelpText() {
    return "Usage: lyrane-win [OPTION]... [--] [SONG.lrn]\n"
           "The Lyrane Win editor: type a melody as text (title lines, a tone, a tempo and an\n"
           "event list such as c496 d496 e4192 P096), save it as a .lrn song, export it as a\n"
           "Standard MIDI File or a Palm database, and play it.\n"
           "\n"
           "Options:\n"
           "  SONG.lrn     the song to open when the window shows; further names are ignored\n"
           "  -h, --help   show this help and exit\n"
           "  --version    show the version and exit\n"
           "  --           what follows is a file name, even if it begins with '-'\n"
           "\n"
           "Qt's own options (-platform, -style, ...) are taken too. The sound comes from\n"
           "the first General MIDI soundfont found, or LYRANE_SOUNDFONT.\n";
}

std::string VersionText() {
    return "lyrane-win (Lyrane Win) " + std::string(kVersion) + "\n" + std::string(kVersionNotice);
}

}  // namespace lyrane
