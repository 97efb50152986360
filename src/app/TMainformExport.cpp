#include "app/TMainform.h"

namespace lyrane {

void TMainform::ExportSmf() {}

void TMainform::ExportPdb() {}

void TMainform::WriteSmfFile(const Song& /*song*/, const std::string& /*path*/) {}

}  // namespace lyrane
