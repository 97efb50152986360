/*
 * Passes the words after the program's name to Run and returns its status.
 */
#include <string>
#include <vector>

#include "cli/Cli.h"

int main(int argc, char** argv) {
    // With no words given the range is empty, which Run reports as wrong usage.
    const std::vector<std::string> args(argv + 1, argv + argc);
    return lyrane::cli::Run(args);
}
