#include "app/TMainform.h"

namespace lyrane {

void TMainform::PlayClick() {}

void TMainform::StopClick() {}

void TMainform::MediaPlayer1Notify() {}

}  // namespace lyrane
