#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace lyrane {

// What the window does when the system or a terminal asks the program to end (SIGTERM,
// SIGINT, SIGHUP; Application::catchEndSignals hands them here): it closes as from its
// title bar, so unsaved edits are asked about first and nothing is given up unless the
// user says so. Cancel keeps it running. A second signal while the question is open
// ends the program at once without saving: whoever sent it insists, and may not be
// there to answer. Either way the program then leaves its message loop, also from a
// box open inside Play, so that it ends through its destructors with the sound stopped
// and, since Play writes no file, nothing left in the temporary folder.
class EndOnSignals {
public:
    // exitLoop leaves the message loop with a status (QCoreApplication::exit unless a
    // test replaces it).
    explicit EndOnSignals(QWidget& window, std::function<void(int)> exitLoop = {});
    void operator()(int signal);
    // 128 + the signal that ended the program, as shells report it; 0 before.
    int status() const { return m_status; }

private:
    QPointer<QWidget> m_window;
    std::function<void(int)> m_exitLoop;
    bool m_closing = false;
    int m_status = 0;
};

}  // namespace lyrane
