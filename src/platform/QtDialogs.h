#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/Dialogs.h"
#include "platform/TransposeDialog.h"

namespace lyrane {

// The real boxes and dialogs: QMessageBox, Qt's own QFileDialog and the transpose
// dialog, modal to the application. A box without a caption shows the program's name, "Lyrane Win".
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    MessageAnswer show(std::string_view text, MessageCaption caption, MessageIcon icon,
                       MessageButtons buttons) override;
    MessageAnswer showWithDetails(std::string_view text, std::string_view details,
                                  MessageCaption caption, MessageIcon icon,
                                  MessageButtons buttons) override;
    std::optional<std::string> openFileName(const FileDialogRequest& request) override;
    std::optional<std::string> saveFileName(const FileDialogRequest& request) override;
    // The transpose dialog, showing the choice made the last time it was confirmed.
    std::optional<int> transposeBy(const TransposeRequest& request) override;

private:
    std::optional<std::string> fileName(const FileDialogRequest& request, bool save);
    QPointer<QWidget> m_parent;
    TransposeDialog::Choice m_transpose;
};

}  // namespace lyrane
