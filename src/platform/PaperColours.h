#pragma once

class QWidget;

namespace lyrane {

// Black text on a white ground for an editor of the song, whatever the desktop's theme:
// the song is read as on paper, and a dark theme's ground under the black text would
// leave it barely readable.
void UsePaperColours(QWidget* editor);

}  // namespace lyrane
