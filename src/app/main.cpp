// lyrane-win [OPTION]... [--] [SONG.lrn]: the Lyrane Win editor.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "app/AppResources.h"
#include "app/EndOnSignals.h"
#include "app/StartupOptions.h"
#include "app/TAbout.h"
#include "app/TMainform.h"
#include "platform/Application.h"
#include "platform/QtDialogs.h"
#include "platform/QtMediaPlayer.h"

int main(int argc, char** argv) {
    using namespace lyrane;
    // The help and the version need no display.
    if (const StartupOptions early = EarlyOptions(argc, argv); early.help || early.version) {
        std::fputs(early.help ? HelpText().c_str() : VersionText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    QtDialogs dialogs;
    Application app(argc, argv);  // takes out Qt's own options
    const StartupOptions options = ParseStartupOptions(argc, argv);
    if (!options.error.empty()) {
        std::fputs("Try 'lyrane-win --help' for more information.\n", stderr);
        return 2;
    }
    // The program's settings (recent songs, follow, practice tempo, audition, the MIDI
    // output, the roll's place) live in ~/.config/lyrane/lyrane-win.conf.
    QCoreApplication::setOrganizationName(QStringLiteral("lyrane"));
    QCoreApplication::setApplicationName(QStringLiteral("lyrane-win"));
    // An exception out of start-up is shown in the same box as one out of a handler,
    // and then the program ends, with a status that says it failed.
    app.setExceptionBoxes(&dialogs);
    int status = EXIT_SUCCESS;
    try {
        // The synthesizer starts on a thread of its own while the window comes up; the
        // first Play or Export to SMF waits for it if it is not ready yet. One that
        // fails, or finds no audio output, is tried again at the next Play.
        const SynthesizerStart synthesizer = StartSynthesizer();
        app.setHelpFile("C:\\Program Files\\Lyrane\\Lyrane.hlp");
        app.setHelpContents(HelpContentsUrl());
        app.setWindowIcon(AppIcon());

        QtMediaPlayer player(synthesizer,
                             {.restart = [] { return StartSynthesizer(); }, .requireSound = true});
        TMainform Mainform(dialogs, player);
        // Exit ends the process at once, with the audio thread still running: it must
        // not post notifications while the process takes itself down, and a MIDI port in
        // use must hear the end of the notes still sounding there.
        Mainform.setExitFunction([&player](int exitStatus) {
            player.prepareForExit();
            std::exit(exitStatus);
        });
        dialogs.setParent(&Mainform);
        TAbout About(&Mainform);
        Mainform.setAbout(&About);
        // The song named first, as bytes as typed; further names are ignored.
        Mainform.setArguments(options.songs);
        EndOnSignals ending(Mainform);
        app.catchEndSignals([&ending](int signal) { ending(signal); });
        Mainform.show();
        // A signal may have ended the program already, in a box of the command-line
        // open; the message loop would start afresh.
        status = ending.status() != 0 ? ending.status() : app.run();
    } catch (const std::exception& e) {
        ShowException(e);
        status = EXIT_FAILURE;
    }
    app.setExceptionBoxes(nullptr);
    return status;
}
