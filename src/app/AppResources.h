#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace lyrane {

// The application's own pictures and help contents, built into the program.
QPixmap AppIcon32();
QIcon AppIcon();
QString HelpContentsUrl();
// Makes the resources of the app library known (needed once, for static linking).
void InitAppResources();

}  // namespace lyrane
