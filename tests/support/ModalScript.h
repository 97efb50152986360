#pragma once

// Answers the real modal boxes and dialogs of a Qt test in order, as a person would:
// each step gets the next modal widget that opens, and closes it.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

namespace lyrane::test {

class ModalScript : public QObject {
public:
    using Step = std::function<void(QWidget* modal)>;

    void then(Step step) { m_steps.push_back(std::move(step)); }

    // Starts watching; the steps run from the event loop that the first modal runs.
    void start() {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }
    bool done() const { return m_steps.empty(); }
    int stepsRun() const { return m_run; }

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last || m_steps.empty() || !modal->isVisible()) return;
        m_last = modal;
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        ++m_run;
        step(modal);
        if (m_steps.empty()) m_timer.stop();
    }

    std::deque<Step> m_steps;
    QPointer<QWidget> m_last;
    QTimer m_timer;
    int m_run = 0;
};

}  // namespace lyrane::test
