// The platform contract (tests/unit/platform/platform_contract.h) against the web backend,
// in a page (contract.html) of headless Chromium: the "system" is the page itself, which
// reports keys and the focus as DOM events on the window, as a browser does.
//
// A browser reports a key and the text it types in one keydown (KeyboardEvent.code and
// .key). press and release send the key alone (its text "Unidentified", as for a key that
// types nothing); type sends the text alone, from a key without a virtual-key code.
#include "platform_contract.h"

#include <emscripten.h>

#include <string>

namespace {

// KeyboardEvent.code of the virtual keys the contract presses.
std::string code(unsigned key) {
    if (key >= 'A' && key <= 'Z') return std::string("Key") + (char)key;
    if (key >= '0' && key <= '9') return std::string("Digit") + (char)key;
    switch (key) {
    case platform::VK_UP:
        return "ArrowUp";
    case platform::VK_DOWN:
        return "ArrowDown";
    case platform::VK_CONTROL:
        return "ControlLeft";
    case platform::VK_SHIFT:
        return "ShiftLeft";
    case platform::VK_RETURN:
        return "Enter";
    case platform::VK_F10:
        return "F10";
    default:
        return "Unidentified";
    }
}

void dispatch(const char* type, const std::string& code, const std::string& key, bool alt,
              bool repeat) {
    EM_ASM(
        {
            window.dispatchEvent(new KeyboardEvent(UTF8ToString($0), {
                code : UTF8ToString($1),
                key : UTF8ToString($2),
                altKey : !!$3,
                repeat : !!$4,
                bubbles : true,
                cancelable : true
            }));
        },
        type, code.c_str(), key.c_str(), alt, repeat);
}

struct WebSystem : contract::System {
    void press(const char*, unsigned key, bool alt, bool repeat) override {
        dispatch("keydown", code(key), "Unidentified", alt, repeat);
    }
    void release(const char*, unsigned key, bool alt) override {
        dispatch("keyup", code(key), "Unidentified", alt, false);
    }
    void type(const char*, unsigned char character) override {
        // The text is UTF-8 on the page's side.
        std::string text;
        if (character < 0x80) {
            text += (char)character;
        } else {
            text += (char)(0xC0 | (character >> 6));
            text += (char)(0x80 | (character & 0x3F));
        }
        dispatch("keydown", "IntlBackslash", text, false, false);
    }
    void loseFocus(const char*) override {
        EM_ASM({ window.dispatchEvent(new FocusEvent('blur')); });
    }
};

} // namespace

contract::System& contract::system() {
    static WebSystem webSystem;
    return webSystem;
}
