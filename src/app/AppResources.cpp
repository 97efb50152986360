/*
 * Hands out the program's icons and help address from its built-in resources, each function
 * registering them first so that callers need no order of calls.
 */
#include "app/AppResources.h"

#include <QDir>

// Stays outside the namespace: the macro declares a function that must be found at global scope.
static void LyraneInitResources() {
    Q_INIT_RESOURCE(lyrane_app_resources);
}

namespace lyrane {

void InitAppResources() {
    static const bool done = [] {
        LyraneInitResources();
        return true;
    }();
    (void)done;
}

QPixmap AppIcon32() {
    InitAppResources();
    return QPixmap(QStringLiteral(":/lyrane/icons/lyrane-win-32.png"));
}

QIcon AppIcon() {
    InitAppResources();
    QIcon icon;
    icon.addFile(QStringLiteral(":/lyrane/icons/lyrane-win-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/lyrane/icons/lyrane-win-128.png"), QSize(128, 128));
    return icon;
}

QString HelpContentsUrl() {
    InitAppResources();
    return QStringLiteral("qrc:/lyrane/help/lyrane-win-help.html");
}

}  // namespace lyrane
