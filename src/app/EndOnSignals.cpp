/*
 * Turns a signal into closing the window, then leaves the message loop with a status, which also
 * marks the end as begun.
 */
#include "app/EndOnSignals.h"

#include <QCoreApplication>

namespace lyrane {

EndOnSignals::EndOnSignals(QWidget& window, std::function<void(int)> exitLoop)
    : m_window(&window), m_exitLoop(std::move(exitLoop)) {
    if (!m_exitLoop) m_exitLoop = [](int status) { QCoreApplication::exit(status); };
}

void EndOnSignals::operator()(int signal) {
    if (m_status != 0) return;  // already ending
    if (m_closing || !m_window) {
        m_status = 128 + signal;
        m_exitLoop(m_status);
        return;
    }
    // close() may run a message loop for its question, so a second signal can enter here before it
    // returns.
    m_closing = true;
    const bool closed = m_window->close();
    m_closing = false;
    if (!closed || m_status != 0) return;  // kept open by Cancel, or ended meanwhile
    m_status = 128 + signal;
    m_exitLoop(m_status);
}

}  // namespace lyrane
