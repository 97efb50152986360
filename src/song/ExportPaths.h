#pragma once

#include <string>
#include <string_view>

namespace lyrane {

// The song file path without its last four bytes (".lrn" as a rule, but whatever
// they are); empty for a path of four bytes or fewer.
std::string ExportBase(std::string_view songFileName);
std::string SmfPath(std::string_view songFileName);  // export base + ".mid"
std::string PdbPath(std::string_view songFileName);  // export base + ".PDB"
// The part of the path behind its last '/', the whole path when it has none.
std::string_view FileNamePart(std::string_view songFileName);

}  // namespace lyrane
