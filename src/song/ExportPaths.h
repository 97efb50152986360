#pragma once

#include <string>
#include <string_view>

namespace lyrane {

// Where an export of a song goes: beside the song file, in its folder, named after it.
//
// The rule: when the song file's name (the part of its path behind the last '/') is
// longer than four bytes and ends in a dot and three more bytes (".lrn", ".txt"), those
// four bytes are dropped; then the export's extension is added. So tune.lrn gives
// tune.mid and tune.PDB, tune.txt gives tune.mid, and a name without such an
// extension keeps all of it: tune gives tune.mid, ab gives ab.mid. Only the name is
// ever cut, so the export never leaves the song's folder. Should the result be the song
// file itself (a song saved as x.mid, or X.MID on a file system that ignores case), the
// extension is added to the whole name instead: x.mid.mid.

// The song file's path without its extension, as the rule above cuts it.
std::string ExportBase(std::string_view songFileName);
// The path of the song's export with the given extension (".mid", ".PDB", ".wav").
std::string ExportPath(std::string_view songFileName, std::string_view extension);
std::string SmfPath(std::string_view songFileName);       // ExportPath(song, ".mid")
std::string PdbPath(std::string_view songFileName);       // ExportPath(song, ".PDB")
std::string MusicXmlPath(std::string_view songFileName);  // ExportPath(song, ".musicxml")
std::string AbcPath(std::string_view songFileName);       // ExportPath(song, ".abc")
// The part of the path behind its last '/', the whole path when it has none.
std::string_view FileNamePart(std::string_view songFileName);

}  // namespace lyrane
