#pragma once

#include <QString>
#include <string>
#include <utility>

namespace lyrane {

// The bytes of the path that a Qt widget hands back as text. Qt shows a name that is
// no UTF-8 with replacement characters and encodes those back as other bytes: such a
// component is matched against the names in its folder, and hint (the path the widget
// was given, the song's own) decides between names that show alike.
std::string PathBytes(const QString& shown, const std::string& hint = {});

// A path cut in two before its first folder whose name Qt cannot write back (no UTF-8):
// the folder above that one (empty for none), and the rest. A path whose folders are all
// UTF-8 is cut into its folder and its file name.
std::pair<std::string, std::string> SplitAtFirstLossyFolder(const std::string& path);

}  // namespace lyrane
