#pragma once

// Song file bytes built by hand from the file's table (header, markers, lines, each
// ended by CR LF), never by the program's own writer.
#include <string>
#include <vector>

namespace lyrane::test {

inline const std::string kMarkerHyphens(57, '-');

inline std::string SongText(const std::vector<std::string>& title, const std::string& tone,
                            const std::string& tempo, const std::vector<std::string>& events) {
    std::string s = "LYRANE Ver. 1.00 DATA\r\n)TR" + kMarkerHyphens + "\r\n";
    for (const auto& l : title) s += l + "\r\n";
    s += ")TN" + kMarkerHyphens + "\r\n" + tone + "\r\n)TP" + kMarkerHyphens + "\r\n" + tempo +
         "\r\n)EV" + kMarkerHyphens + "\r\n";
    for (const auto& l : events) s += l + "\r\n";
    return s;
}

// Lines joined by CR LF, as an editor's text holds them.
inline std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    return text;
}

}  // namespace lyrane::test
