#include "platform/PaperColours.h"

#include <QPalette>
#include <QWidget>

namespace lyrane {

void UsePaperColours(QWidget* editor) {
    // Roles set on the widget itself stay when the application's palette changes.
    QPalette p = editor->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    editor->setPalette(p);
}

}  // namespace lyrane
