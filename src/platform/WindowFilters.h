#pragma once

#include <QKeySequence>
#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QUrl;
class QWidget;

namespace lyrane {

// Keys that the window's menu takes before the focused control sees them, in every
// control of the window: the key press runs the command and never reaches the
// control, whatever the command then does. Keys registered with no command are
// simply swallowed (Qt's redo keys, which the editors must not see).
class MenuKeyFilter : public QObject {
    Q_OBJECT

public:
    explicit MenuKeyFilter(QObject* parent = nullptr) : QObject(parent) {}
    void addKey(QKeyCombination key, std::function<void()> command);
    // Watches widget and everything inside it now.
    void watch(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QKeyCombination key;
        std::function<void()> command;
    };
    const Entry* find(QKeyCombination key) const;
    std::vector<Entry> m_entries;
};

// The bytes of a local file's path named by a file URL, whatever their encoding.
std::string LocalFileBytes(const QUrl& url);

// Files dropped from a file manager on the watched widgets: the first local file's
// path, whole and as bytes, goes to the handler, once the drop event is over. Until accepting is
// switched on, file drags are refused; text drags are left to the widgets.
class FileDropFilter : public QObject {
    Q_OBJECT

public:
    explicit FileDropFilter(std::function<void(const std::string&)> onDrop,
                            QObject* parent = nullptr)
        : QObject(parent), m_onDrop(std::move(onDrop)) {}
    void watch(QWidget* widget);
    void setAccepting(bool accepting) { m_accepting = accepting; }
    bool accepting() const { return m_accepting; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const std::string&)> m_onDrop;
    bool m_accepting = false;
};

}  // namespace lyrane
