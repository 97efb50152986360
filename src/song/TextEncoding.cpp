#include "song/TextEncoding.h"

#include <iconv.h>

namespace lyrane {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// One conversion descriptor for the whole text, closed at the end.
class Converter {
public:
    Converter() : m_cd(::iconv_open("UTF-8", "CP932")) {}
    ~Converter() {
        if (valid()) ::iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // The UTF-8 of one character of one or two bytes, or false when it is none.
    bool convert(std::string_view piece, std::string& out) {
        char in[2] = {};
        piece.copy(in, piece.size());
        char buffer[8] = {};
        char* from = in;
        std::size_t fromLeft = piece.size();
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        ::iconv(m_cd, nullptr, nullptr, nullptr, nullptr);  // a fresh state for each
        if (::iconv(m_cd, &from, &fromLeft, &to, &toLeft) == static_cast<std::size_t>(-1) ||
            fromLeft != 0)
            return false;
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        return true;
    }

private:
    iconv_t m_cd;
};

}  // namespace

std::string ShiftJisToUtf8(std::string_view bytes) {
    Converter converter;
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const std::size_t size = IsShiftJisLeadByte(b) && i + 1 < bytes.size() ? 2 : 1;
        if (converter.valid() && converter.convert(bytes.substr(i, size), out)) {
            i += size;
        } else {
            // Only this byte is replaced; the next one is read afresh, since it may be
            // an ASCII character of its own.
            out += kReplacement;
            i += 1;
        }
    }
    return out;
}

}  // namespace lyrane
