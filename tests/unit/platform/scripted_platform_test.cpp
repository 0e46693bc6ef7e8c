// The scripted backend against the platform contract: the test double keeps the same
// promises as the real backends, so the framework's tests on it hold on them too.
#include "platform/scripted/scripted_platform.h"
#include "platform_contract.h"

namespace {

struct ScriptedSystem : contract::System {
    void reset() override { scripted::reset(); }
    void press(const char*, unsigned key, bool alt, bool repeat) override {
        scripted::pressKey(key, alt, repeat);
    }
    void release(const char*, unsigned key, bool) override { scripted::releaseKey(key); }
    void type(const char*, unsigned char character) override {
        char text[2] = {(char)character, 0};
        scripted::queueChars(text);
    }
    void loseFocus(const char*) override { scripted::loseFocus(); }
};

} // namespace

contract::System& contract::system() {
    static ScriptedSystem scriptedSystem;
    return scriptedSystem;
}
