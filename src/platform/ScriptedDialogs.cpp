/*
 * Plays the user's part in message boxes, file dialogs and the transpose dialog by taking prepared
 * answers from queues. Each call first records its request, then runs at most one queued action,
 * and only then looks for an answer, so an action can still supply the answer for the box it runs
 * in. The kinds of dialog have separate answer queues but share the actions and the unscripted
 * count.
 */
#include "platform/ScriptedDialogs.h"

namespace lyrane {

void ScriptedDialogs::runDuring() {
    if (m_during.empty()) return;
    // Taken off the queue before it runs: an action that opens another dialog would otherwise find
    // itself at the front and run again.
    auto action = std::move(m_during.front());
    m_during.pop_front();
    action();
}

MessageAnswer ScriptedDialogs::show(std::string_view text, MessageCaption caption, MessageIcon icon,
                                    MessageButtons buttons) {
    return showWithDetails(text, {}, caption, icon, buttons);
}

MessageAnswer ScriptedDialogs::showWithDetails(std::string_view text, std::string_view details,
                                               MessageCaption caption, MessageIcon icon,
                                               MessageButtons buttons) {
    m_boxes.push_back({std::string(text), caption, icon, buttons, std::string(details)});
    runDuring();
    // An OK-only box uses up no answer, so one queued earlier waits for the next box with a
    // choice.
    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    if (m_answers.empty()) {
        ++m_unscripted;
        return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Cancel;
    }
    const MessageAnswer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

std::optional<std::string> ScriptedDialogs::file(FileDialog::Kind kind,
                                                 const FileDialogRequest& request) {
    m_requests.push_back({kind, request});
    runDuring();
    if (m_files.empty()) {
        ++m_unscripted;
        return std::nullopt;
    }
    // An entry holding nullopt is a scripted Cancel and does not add to the unscripted count.
    auto path = std::move(m_files.front());
    m_files.pop_front();
    return path;
}

std::optional<std::string> ScriptedDialogs::openFileName(const FileDialogRequest& request) {
    return file(FileDialog::Kind::Open, request);
}

std::optional<std::string> ScriptedDialogs::saveFileName(const FileDialogRequest& request) {
    return file(FileDialog::Kind::Save, request);
}

std::optional<int> ScriptedDialogs::transposeBy(const TransposeRequest& request) {
    m_transposeRequests.push_back(request);
    runDuring();
    if (m_transposes.empty()) {
        ++m_unscripted;
        return std::nullopt;
    }
    const auto semitones = m_transposes.front();
    m_transposes.pop_front();
    return semitones;
}

}  // namespace lyrane
