#include "platform/Application.h"

#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>
#include <QTextBrowser>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace lyrane {

namespace {

// The two ends of the pipe from the signal handler to the message loop.
int g_signalPipe[2] = {-1, -1};

extern "C" void OnEndSignal(int signal) {
    // Only what a signal handler may do: one write, errno kept for the code it broke into.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &number, 1);
    errno = saved;
}

const char* kFallbackHelp =
    "<h1>Lyrane Win</h1><p>A song is typed as text: title lines, a tone number, a tempo "
    "and the event list, for example <code>c496 d496 e4192 P096</code>.</p>";
}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

Application::~Application() {
    if (m_helpWindow) delete m_helpWindow.data();
}

Application* Application::instance() {
    return qobject_cast<Application*>(QCoreApplication::instance());
}

void Application::showException(const std::exception& e) {
    if (m_exceptionBoxes) {
        try {
            m_exceptionBoxes->show(e.what(), MessageCaption::None, MessageIcon::Error,
                                   MessageButtons::Ok);
            return;
        } catch (...) {
            // the box itself failed: fall back to standard error
        }
    }
    std::fprintf(stderr, "%s\n", e.what());
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showException(e);
        return false;
    }
}

void Application::helpCommand() {
    if (!m_helpWindow) {
        m_helpWindow = new QTextBrowser;
        m_helpWindow->setObjectName(QStringLiteral("HelpWindow"));
        m_helpWindow->setAttribute(Qt::WA_DeleteOnClose, false);
        // Closing the main window ends the program even while help is open.
        m_helpWindow->setAttribute(Qt::WA_QuitOnClose, false);
        m_helpWindow->setWindowTitle(QStringLiteral("Lyrane Win Help"));
        m_helpWindow->setOpenExternalLinks(false);
        m_helpWindow->resize(560, 600);
    }
    const QString url = m_helpContents;
    const QString local = url.startsWith(QLatin1String("qrc:")) ? url.mid(3) : url;
    if (!url.isEmpty() && QFile::exists(local))
        m_helpWindow->setSource(url.startsWith(QLatin1String("qrc:")) ? QUrl(url)
                                                                      : QUrl::fromLocalFile(url));
    else
        m_helpWindow->setHtml(QString::fromUtf8(kFallbackHelp));
    m_helpWindow->show();
    m_helpWindow->raise();
    m_helpWindow->activateWindow();
}

void Application::catchEndSignals(std::function<void(int)> onSignal) {
    m_onEndSignal = std::move(onSignal);
    if (!m_onEndSignal) {
        // Given up: the signals do again what they do by default.
        for (int signal : m_caughtSignals) std::signal(signal, SIG_DFL);
        m_caughtSignals.clear();
        return;
    }
    if (g_signalPipe[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) !=
            0) {
            std::perror("lyrane-win: signals");
            return;
        }
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            unsigned char number = 0;
            while (::read(g_signalPipe[0], &number, 1) == 1) {
                if (m_onEndSignal) Guarded([&] { m_onEndSignal(number); });
            }
        });
    }
    struct sigaction action {};
    action.sa_handler = &OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t taken;
    sigemptyset(&taken);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // A signal ignored from the start stays ignored (nohup, a shell's background
        // job): whoever started the program asked for that.
        struct sigaction before {};
        ::sigaction(signal, nullptr, &before);
        if (before.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
        sigaddset(&taken, signal);
        if (std::find(m_caughtSignals.begin(), m_caughtSignals.end(), signal) ==
            m_caughtSignals.end())
            m_caughtSignals.push_back(signal);
    }
    // One that a parent blocked would never arrive.
    ::pthread_sigmask(SIG_UNBLOCK, &taken, nullptr);
}

QWidget* Application::helpWindow() const {
    return m_helpWindow.data();
}

void ShowException(const std::exception& e) {
    if (Application* app = Application::instance())
        app->showException(e);
    else
        std::fprintf(stderr, "%s\n", e.what());
}

}  // namespace lyrane
