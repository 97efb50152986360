#include "platform/WindowFilters.h"

#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "platform/Application.h"

namespace lyrane {

namespace {
QKeyCombination Combination(const QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                         Qt::AltModifier | Qt::MetaModifier);
    return QKeyCombination(mods, Qt::Key(e->key()));
}
}  // namespace

void MenuKeyFilter::addKey(QKeyCombination key, std::function<void()> command) {
    m_entries.push_back({key, std::move(command)});
}

void MenuKeyFilter::watch(QWidget* widget) {
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
}

const MenuKeyFilter::Entry* MenuKeyFilter::find(QKeyCombination key) const {
    for (const Entry& e : m_entries)
        if (e.key == key) return &e;
    return nullptr;
}

bool MenuKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const Entry* entry = find(Combination(key));
    if (!entry) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Claim the key so that it comes as a key press, which is taken here.
        event->accept();
        return true;
    }
    event->accept();
    if (entry->command) Guarded(entry->command);
    return true;
}

void FileDropFilter::watch(QWidget* widget) {
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

std::string LocalFileBytes(const QUrl& url) {
    // The URL carries the name's bytes percent-encoded; Qt's decoded form is text and
    // would lose the bytes of a name that is no UTF-8.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

namespace {
bool HasLocalFile(const QMimeData* mime) {
    if (!mime || !mime->hasUrls()) return false;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) return true;
    return false;
}
}  // namespace

bool FileDropFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (!drag->mimeData() || !drag->mimeData()->hasUrls()) break;
            if (m_accepting && HasLocalFile(drag->mimeData()))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!drop->mimeData() || !drop->mimeData()->hasUrls()) break;
            if (!m_accepting) {
                drop->ignore();
                return true;
            }
            // The first file only; any further ones are ignored.
            for (const QUrl& url : drop->mimeData()->urls()) {
                if (!url.isLocalFile()) continue;
                const std::string path = LocalFileBytes(url);
                drop->acceptProposedAction();
                // Taken up once the drop is over: the file manager is not kept waiting
                // while a question about unsaved edits is open.
                QMetaObject::invokeMethod(
                    this, [this, path] { Guarded([&] { m_onDrop(path); }); }, Qt::QueuedConnection);
                return true;
            }
            drop->ignore();
            return true;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace lyrane
