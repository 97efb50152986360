#pragma once

#include <string_view>

namespace lyrane {

enum class MessageIcon { Information, Warning, Error };
enum class MessageButtons { Ok, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Yes, No, Cancel };
// "Lyrane", or none (the program's name, "Lyrane Win", shows).
enum class MessageCaption { None, Lyrane };

// Modal message boxes. The window shows real ones; tests and the command line
// record or print them. Texts are UTF-8.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual MessageAnswer show(std::string_view text, MessageCaption caption, MessageIcon icon,
                               MessageButtons buttons) = 0;
    // The same box with details the user can open: what exactly failed, such as a path
    // and the system's reason. Boxes that have no place for details show the text alone.
    virtual MessageAnswer showWithDetails(std::string_view text, std::string_view details,
                                          MessageCaption caption, MessageIcon icon,
                                          MessageButtons buttons) {
        (void)details;
        return show(text, caption, icon, buttons);
    }

    // Information icon, OK, caption "Lyrane".
    void information(std::string_view text) {
        show(text, MessageCaption::Lyrane, MessageIcon::Information, MessageButtons::Ok);
    }
    void information(std::string_view text, std::string_view details) {
        showWithDetails(text, details, MessageCaption::Lyrane, MessageIcon::Information,
                        MessageButtons::Ok);
    }
    // Warning icon, OK, no caption.
    void warning(std::string_view text) {
        show(text, MessageCaption::None, MessageIcon::Warning, MessageButtons::Ok);
    }
    void warning(std::string_view text, std::string_view details) {
        showWithDetails(text, details, MessageCaption::None, MessageIcon::Warning,
                        MessageButtons::Ok);
    }
};

}  // namespace lyrane
