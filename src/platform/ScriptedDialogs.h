#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dialogs.h"

namespace lyrane {

// Dialogs for tests: records every box and dialog and answers from a script. A box
// without a scripted answer gets OK when it only has OK, and Cancel (or No) otherwise,
// and counts as unscripted; so does a file or transpose dialog, which is cancelled.
class ScriptedDialogs : public Dialogs {
public:
    struct Box {
        std::string text;
        MessageCaption caption;
        MessageIcon icon;
        MessageButtons buttons;
        std::string details{};  // what the box tells on demand; empty for none
        friend bool operator==(const Box&, const Box&) = default;
    };
    struct FileRequest {
        FileDialog::Kind kind;
        FileDialogRequest request;
    };

    // Answers for the boxes that have more than OK, in order.
    void answer(MessageAnswer a) { m_answers.push_back(a); }
    // Answers for file dialogs in order; nothing means Cancel.
    void choose(std::optional<std::string> path) { m_files.push_back(std::move(path)); }
    // Answers for the transpose dialog in order, in semitones; nothing means Cancel.
    void transpose(std::optional<int> semitones) { m_transposes.push_back(semitones); }
    // Runs inside the next box (or dialog), while it is "open".
    void duringNext(std::function<void()> action) { m_during.push_back(std::move(action)); }

    MessageAnswer show(std::string_view text, MessageCaption caption, MessageIcon icon,
                       MessageButtons buttons) override;
    MessageAnswer showWithDetails(std::string_view text, std::string_view details,
                                  MessageCaption caption, MessageIcon icon,
                                  MessageButtons buttons) override;
    std::optional<std::string> openFileName(const FileDialogRequest& request) override;
    std::optional<std::string> saveFileName(const FileDialogRequest& request) override;
    std::optional<int> transposeBy(const TransposeRequest& request) override;

    const std::vector<Box>& boxes() const { return m_boxes; }
    const std::vector<FileRequest>& fileRequests() const { return m_requests; }
    const std::vector<TransposeRequest>& transposeRequests() const { return m_transposeRequests; }
    int unscripted() const { return m_unscripted; }
    bool scriptUsedUp() const {
        return m_answers.empty() && m_files.empty() && m_transposes.empty();
    }
    void clearRecord() {
        m_boxes.clear();
        m_requests.clear();
        m_transposeRequests.clear();
        m_unscripted = 0;
    }

private:
    std::optional<std::string> file(FileDialog::Kind kind, const FileDialogRequest& request);
    void runDuring();

    std::deque<MessageAnswer> m_answers;
    std::deque<std::optional<std::string>> m_files;
    std::deque<std::optional<int>> m_transposes;
    std::vector<TransposeRequest> m_transposeRequests;
    std::deque<std::function<void()>> m_during;
    std::vector<Box> m_boxes;
    std::vector<FileRequest> m_requests;
    int m_unscripted = 0;
};

}  // namespace lyrane
