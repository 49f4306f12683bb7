/*
 * Turns values into message-window text, finds and strips button shortcut markers, and splits a
 * menu string into numbered items; each function works only on its argument.
 */
#include "dialogs/Message_Text.h"

#include <cctype>

#include "code/Variable_Class.h"

std::string PrepareMessageText(const RValue& value) {
    // A string is taken as it is; any other value goes through RealToString first.
    return PrepareMessageText(value.IsString() ? std::string(value.str.view()) : RealToString(value.real));
}

std::string PrepareMessageText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '#') {
            out += text[i];
        } else if (!out.empty() && i > 0 && text[i - 1] == '\\') {
            out.back() = '#';
        } else {
            out += '\r';
        }
    }
    return out;
}

char ShortcutLetter(const std::string& caption) {
    const size_t amp = caption.find('&');
    if (amp == std::string::npos || amp + 1 >= caption.size()) return 0;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[amp + 1])));
}

std::string CaptionWithoutShortcut(const std::string& caption) {
    std::string out;
    for (size_t i = 0; i < caption.size(); ++i) {
        // Stepping to the next character drops the "&" and keeps what follows, so "&&" gives "&"
        // and a trailing "&" stays.
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        out += caption[i];
    }
    return out;
}

std::vector<RMenuItem> ParseMenu(const std::string& text) {
    std::vector<RMenuItem> items;
    int32_t number = 0;
    size_t start = 0;
    for (;;) {
        const size_t bar = text.find('|', start);
        std::string part = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        // An empty string or a trailing "|" still yields an item with empty text, which takes the
        // next number.
        if (part == "-") items.push_back({part, -1});
        else items.push_back({part, number++});
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return items;
}
