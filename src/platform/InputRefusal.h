#pragma once

#include <QPoint>
#include <QString>
#include <QStringView>

class QWidget;

namespace lyrane {

// Tells the user at the caret which characters an editor refused and why (a tooltip:
// the layout stays as it is). caret: the caret's rectangle's bottom left, in the
// coordinates of widget.
void ShowRefusedCharacters(QWidget* widget, QPoint caret, QStringView refused);

// The text as it fits into room characters (a line break counts as two, a character
// beyond one byte as two): cut at the first character that no longer fits.
QString FitToRoom(QStringView text, int room);

}  // namespace lyrane
