#pragma once

#include <string>
#include <vector>

namespace lyrane {

// What lyrane-win was asked on its command line.
struct StartupOptions {
    bool help = false;
    bool version = false;
    std::vector<std::string> songs;  // the first is opened when the window shows
    std::string error;               // a usage error, already said on standard error
};

// --help and --version, which need no display: looked for before the application
// object is made (up to a "--").
StartupOptions EarlyOptions(int argc, char** argv);

// The arguments left after Qt took its own options (-platform, -style, ...): options
// anywhere up to "--", everything after it a file name, even one beginning with '-'.
// Getopt's own words tell of an unknown option.
StartupOptions ParseStartupOptions(int argc, char** argv);

// The texts of --help and --version.
std::string HelpText();
std::string VersionText();

}  // namespace lyrane
