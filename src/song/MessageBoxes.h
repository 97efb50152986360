#pragma once

#include <string_view>

namespace lyrane {

enum class MessageIcon { Information, Warning, Error };
enum class MessageButtons { Ok, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Yes, No, Cancel };
// "Lyrane", or none (the system's default caption shows).
enum class MessageCaption { None, Lyrane };

// Modal message boxes. The window shows real ones; tests and the command line
// record or print them. Texts are UTF-8.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual MessageAnswer show(std::string_view text, MessageCaption caption, MessageIcon icon,
                               MessageButtons buttons) = 0;

    // Information icon, OK, caption "Lyrane".
    void information(std::string_view text) {
        show(text, MessageCaption::Lyrane, MessageIcon::Information, MessageButtons::Ok);
    }
    // Warning icon, OK, no caption.
    void warning(std::string_view text) {
        show(text, MessageCaption::None, MessageIcon::Warning, MessageButtons::Ok);
    }
};

}  // namespace lyrane
