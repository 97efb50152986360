#include "platform/Application.h"

#include <QFile>
#include <QTextBrowser>
#include <cstdio>

namespace lyrane {

namespace {
const char* kFallbackHelp =
    "<h1>Lyrane Win</h1><p>A song is typed as text: title lines, a tone number, a tempo "
    "and the event list, for example <code>c496 d496 e4192 P096</code>.</p>";
}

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
