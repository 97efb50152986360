#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "song/MessageBoxes.h"

class QTextBrowser;

namespace lyrane {

// The application object: its help file, the message loop, the help command and the
// exception box. An exception that leaves an event handler is caught at the event's
// dispatch, shown with the error icon and its message, and the program goes on.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);
    ~Application() override;

    static Application* instance();

    const std::string& helpFile() const { return m_helpFile; }
    void setHelpFile(std::string path) { m_helpFile = std::move(path); }

    // The help window's contents (a resource or file URL, HTML). The help file named
    // by helpFile() is in a format no reader on this system opens; this is shown
    // instead.
    void setHelpContents(const QString& url) { m_helpContents = url; }
    // Shows the help contents in a window of our own; never fails.
    void helpCommand();
    QWidget* helpWindow() const;

    // Where exception boxes go (the window's dialogs); without, standard error.
    void setExceptionBoxes(MessageBoxes* boxes) { m_exceptionBoxes = boxes; }
    void showException(const std::exception& e);

    // The message loop, until the main window has closed.
    int run() { return exec(); }

    // The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP) are taken from now
    // on and handed to onSignal on the thread of the message loop, between events (also
    // inside a box's nested loop): a signal handler itself may do almost nothing. With
    // no function, the signals act as by default again.
    void catchEndSignals(std::function<void(int signal)> onSignal);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    std::string m_helpFile;
    QString m_helpContents;
    MessageBoxes* m_exceptionBoxes = nullptr;
    QPointer<QTextBrowser> m_helpWindow;
    std::function<void(int)> m_onEndSignal;
    std::vector<int> m_caughtSignals;
};

// Shows an exception in the exception box of the running application.
void ShowException(const std::exception& e);

// Runs f; an exception coming out of it is shown in the exception box instead of
// crossing into Qt. Every handler of the window runs through this.
template <class F>
void Guarded(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const std::exception& e) {
        ShowException(e);
    }
}

}  // namespace lyrane
