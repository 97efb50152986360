// lyrane-win [SONG.lrn]: the Lyrane Win editor.
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "app/AppResources.h"
#include "app/TAbout.h"
#include "app/TMainform.h"
#include "platform/Application.h"
#include "platform/QtDialogs.h"
#include "platform/QtMediaPlayer.h"

int main(int argc, char** argv) {
    using namespace lyrane;
    QtDialogs dialogs;
    Application app(argc, argv);  // takes out Qt's own options
    // The program's settings (recent songs, follow, practice tempo, audition, the roll's
    // place) live in ~/.config/lyrane/lyrane-win.conf.
    QCoreApplication::setOrganizationName(QStringLiteral("lyrane"));
    QCoreApplication::setApplicationName(QStringLiteral("lyrane-win"));
    // An exception out of start-up is shown in the same box as one out of a handler,
    // and then the program ends.
    app.setExceptionBoxes(&dialogs);
    try {
        // The synthesizer starts on a thread of its own while the window comes up; the
        // first Play or Export to SMF waits for it if it is not ready yet.
        const SynthesizerStart synthesizer = StartSynthesizer();
        app.setHelpFile("C:\\Program Files\\Lyrane\\Lyrane.hlp");
        app.setHelpContents(HelpContentsUrl());
        app.setWindowIcon(AppIcon());

        QtMediaPlayer player(synthesizer);
        TMainform Mainform(dialogs, player);
        // Exit ends the process at once, with the audio thread still running: it must
        // not post notifications while the process takes itself down.
        Mainform.setExitFunction([&player](int status) {
            player.fluidPlayer().setPlaybackEnded(nullptr);
            std::exit(status);
        });
        dialogs.setParent(&Mainform);
        TAbout About(&Mainform);
        Mainform.setAbout(&About);
        // The song named first, as bytes as typed; further arguments are ignored.
        Mainform.setArguments(std::vector<std::string>(argv + 1, argv + argc));
        Mainform.show();
        app.run();
    } catch (const std::exception& e) {
        ShowException(e);
    }
    app.setExceptionBoxes(nullptr);
    return 0;
}
