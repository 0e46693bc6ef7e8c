// Console line editing, the command interpreter and the clipboard copy (the console
// is drawn by overlay.cpp).
#include "framework/console.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "foundation/tokenizer.h"
#include "framework/application.h"
#include "framework/camera_path.h"
#include "framework/menu.h"
#include "framework/settings.h"

// ---- History ----------------------------------------------------------------

void historyText(const ConsoleHistory& history, String& text) {
    for (HistoryLine* line = history.first; line; line = line->next) {
        text.append(line->text.data ? line->text.data : "");
        text.append("\r\n");
    }
}

// ---- Numbers ----------------------------------------------------------------

float decimalValue(const char* token) {
    if (!token) return 0;
    // Copy out the number part only, so strtod never sees an exponent, a sign, a
    // hexadecimal prefix or a word such as "inf" or "nan".
    char number[64];
    unsigned length = 0, digits = 0;
    bool point = false;
    const char* c = token;
    while (c[0] == '0' && c[1] >= '0' && c[1] <= '9')
        c++; // so length cuts only the insignificant tail
    if (c != token) digits++;
    for (; *c; c++) {
        if (*c >= '0' && *c <= '9') {
            digits++;
        } else if (*c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        if (length < sizeof(number) - 1) number[length++] = *c;
    }
    number[length] = '\0';
    if (digits == 0) return 0;
    return float(strtod(number, nullptr));
}

// ---- Command words ----------------------------------------------------------------

namespace {

// The commands processCommand knows, for help and Tab completion, in its table order.
struct ConsoleCommand {
    const char* word;
    const char* help;
};

const ConsoleCommand consoleCommands[] = {
    {"pos", "pos: camera position x, y, z"},
    {"setpos", "setpos x y z: move the camera there"},
    {"angles", "angles: camera angles (radians)"},
    {"setangles", "setangles x y z: set the camera angles"},
    {"setspeed", "setspeed n: flying speed, units a second"},
    {"width", "width: width of the drawing area"},
    {"height", "height: height of the drawing area"},
    {"demorec", "demorec file: record the camera path"},
    {"demostop", "demostop: stop recording or playback"},
    {"demoplay", "demoplay file: play a path, times to demo.log"},
    {"help", "help: this list"},
};

const unsigned baseCommandCount = sizeof consoleCommands / sizeof consoleCommands[0];

// A program's own commands (addConsoleCommand), listed before "help".
enum { MOST_PROGRAM_COMMANDS = 8 };
ConsoleCommand programCommands[MOST_PROGRAM_COMMANDS];
unsigned programCommandCount = 0;

unsigned commandCount() {
    return baseCommandCount + programCommandCount;
}

// In help's order: the base commands but "help", the program's, then "help".
const ConsoleCommand& commandAt(unsigned index) {
    if (index < baseCommandCount - 1) return consoleCommands[index];
    index -= baseCommandCount - 1;
    if (index < programCommandCount) return programCommands[index];
    return consoleCommands[baseCommandCount - 1];
}

} // namespace

void addConsoleCommand(const char* word, const char* help) {
    for (unsigned i = 0; i < programCommandCount; i++)
        if (strcmp(programCommands[i].word, word) == 0) {
            programCommands[i].help = help;
            return;
        }
    if (programCommandCount < MOST_PROGRAM_COMMANDS)
        programCommands[programCommandCount++] = ConsoleCommand{word, help};
}

void consoleHelpText(String& text) {
    text.assign("");
    for (unsigned i = 0; i < commandCount(); i++) {
        if (text.length) text.append("\n");
        text.append(commandAt(i).help);
    }
}

// ---- Recall of command lines ------------------------------------------------------

void CommandRecall::remember(const char* line) {
    back = 0;
    if (count > 0 && strcmp(lines[(first + count - 1) % CAPACITY].data, line) == 0) return;
    if (count == CAPACITY) {
        lines[first].assign(line);
        first = (first + 1) % CAPACITY;
        return;
    }
    lines[(first + count) % CAPACITY].assign(line);
    count++;
}

bool CommandRecall::older(String& input) {
    if (back >= count) return false;
    if (back == 0) draft.assign(input);
    back++;
    input.assign(lines[(first + count - back) % CAPACITY]);
    return true;
}

bool CommandRecall::newer(String& input) {
    if (back == 0) return false;
    back--;
    input.assign(back == 0 ? draft : lines[(first + count - back) % CAPACITY]);
    return true;
}

// ---- Line editing -------------------------------------------------------------

void Application::onChar(unsigned ch) {
    if (!consoleOpen) return;
    // Only bytes reach the line, and never a terminator a font might give an advance.
    if (ch == 0 || ch > 255) return;
    if (font.glyph((unsigned char)ch).advance == 0) return;
    char c = (char)ch;
    if (consoleCursor > consoleInput.length) consoleCursor = consoleInput.length;
    consoleInput.insert(consoleCursor, &c, 1);
    consoleCursor++;
}

namespace {

// Enter: the line goes to the history behind its prompt, then the reply, one
// history line per line of the reply.
void executeConsoleLine(Application& app) {
    String& consoleInput = app.consoleInput;
    ConsoleHistory& consoleHistory = app.consoleHistory;
    if (consoleInput.length == 0) return;
    app.commandRecall.remember(consoleInput.data);
    String echo(">");
    echo.append(consoleInput);
    consoleHistory.append(echo.data, echo.length);

    String reply;
    bool ok = app.processCommand(reply);
    if (reply.length == 0) reply.assign(ok ? "Command OK" : "Unknown command");
    unsigned start = 0, lineFeed;
    while (reply.find('\n', start, &lineFeed)) {
        consoleHistory.append(reply.data + start, lineFeed - start);
        start = lineFeed + 1;
    }
    consoleHistory.append(reply.data + start, reply.length - start);

    app.consoleCursor = 0;
    consoleInput.assign("");
}

} // namespace

void Application::consoleKeyDown(unsigned key) {
    using namespace platform;
    if (consoleCursor > consoleInput.length) consoleCursor = consoleInput.length;
    switch (key) {
    case VK_ESCAPE:
        consoleOpen = false;
        return;
    case VK_LEFT:
        if (consoleCursor > 0) consoleCursor--;
        return;
    case VK_RIGHT:
        if (consoleCursor < consoleInput.length) consoleCursor++;
        return;
    case VK_BACK:
        if (consoleCursor > 0) {
            consoleCursor--;
            consoleInput.remove(consoleCursor, 1);
        }
        return;
    case VK_DELETE:
        if (consoleCursor < consoleInput.length) consoleInput.remove(consoleCursor, 1);
        return;
    case VK_RETURN:
        executeConsoleLine(*this);
        return;
    case VK_HOME:
        consoleCursor = 0;
        return;
    case VK_END:
        consoleCursor = consoleInput.length;
        return;
    case VK_UP:
        if (commandRecall.older(consoleInput)) consoleCursor = consoleInput.length;
        return;
    case VK_DOWN:
        if (commandRecall.newer(consoleInput)) consoleCursor = consoleInput.length;
        return;
    case VK_TAB: // here only when another key opens the console
        completeConsoleWord();
        return;
    default:
        if ((key == 'C' || key == VK_INSERT) && isKeyDown(VK_CONTROL)) copyHistoryToClipboard();
        return;
    }
}

bool Application::completeConsoleWord() {
    unsigned typed = consoleInput.length;
    if (typed == 0 || consoleCursor != typed) return false;
    for (unsigned i = 0; i < typed; i++) {
        char c = consoleInput.data[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    const char* match[sizeof consoleCommands / sizeof consoleCommands[0] + MOST_PROGRAM_COMMANDS];
    unsigned matches = 0;
    for (unsigned i = 0; i < commandCount(); i++) {
        const ConsoleCommand& command = commandAt(i);
        if (strlen(command.word) > typed &&
            strncasecmp(command.word, consoleInput.data, typed) == 0)
            match[matches++] = command.word;
    }
    if (matches == 0) return false;
    if (matches == 1) {
        consoleInput.assign(match[0]);
        consoleInput.append(" ");
    } else {
        // As far as every candidate agrees, then the candidates for the user to choose.
        unsigned common = unsigned(strlen(match[0]));
        for (unsigned m = 1; m < matches; m++) {
            unsigned same = 0;
            while (same < common && match[m][same] == match[0][same])
                same++;
            common = same;
        }
        consoleInput.assign(match[0], common);
        String list;
        for (unsigned m = 0; m < matches; m++) {
            if (m) list.append("  ");
            list.append(match[m]);
        }
        consoleHistory.append(list.data, list.length);
    }
    consoleCursor = consoleInput.length;
    return true;
}

void Application::copyHistoryToClipboard() {
    String text;
    historyText(consoleHistory, text);
    if (text.length == 0) return;
    platform::setClipboardText(text.data);
}

// ---- Commands -------------------------------------------------------------------

namespace {

const char* tooFew = "Too few arguments";

// One value of setpos or setangles: an optional comma before the second and third,
// then an optional minus sign as a token of its own, then the number.
bool readValue(Tokenizer& tokens, bool commaAllowed, float& value) {
    const char* token = tokens.nextToken(isWordChar);
    if (!token) return false;
    if (commaAllowed && token[0] == ',') {
        token = tokens.nextToken(isWordChar);
        if (!token) return false;
    }
    if (token[0] == '-') {
        token = tokens.nextToken(isWordChar);
        if (!token) return false;
        value = -decimalValue(token);
    } else {
        value = decimalValue(token);
    }
    return true;
}

// Each component is stored as soon as it is read, so a short command keeps the
// ones before the shortage.
bool readVector(Tokenizer& tokens, vec3& target, String& reply) {
    float* components[3] = {&target.x, &target.y, &target.z};
    for (int i = 0; i < 3; i++) {
        if (!readValue(tokens, i > 0, *components[i])) {
            reply.assign(tooFew);
            return false;
        }
    }
    return true;
}

bool isCommand(const char* token, const char* word) {
    return strcasecmp(token, word) == 0;
}

} // namespace

bool Application::processCommand(String& reply) {
    Tokenizer tokens(1);
    tokens.setText(consoleInput.data);
    const char* word = tokens.nextToken(isWordChar);
    if (!word) {
        reply.assign("No command given");
        return true;
    }
    // The tokenizer's one buffer is reused by the next call: decide before taking more.
    if (isCommand(word, "pos")) {
        appendFormat(reply, "%g, %g, %g", double(position.x), double(position.y),
                     double(position.z));
        return true;
    }
    if (isCommand(word, "setpos")) return readVector(tokens, position, reply);
    if (isCommand(word, "angles")) {
        appendFormat(reply, "%g, %g, %g", double(angles.x), double(angles.y), double(angles.z));
        return true;
    }
    if (isCommand(word, "setangles")) return readVector(tokens, angles, reply);
    if (isCommand(word, "setspeed")) {
        const char* token = tokens.nextToken(isWordChar);
        if (!token) {
            reply.assign(tooFew);
            return false;
        }
        speed = decimalValue(token);
        return true;
    }
    if (isCommand(word, "width")) {
        appendFormat(reply, "%d", clientWidth);
        return true;
    }
    if (isCommand(word, "height")) {
        appendFormat(reply, "%d", clientHeight);
        return true;
    }
    // The file name is what follows the one character after the command word.
    if (isCommand(word, "demorec")) {
        const char* rest = tokens.restOfLine();
        demoRecordCommand(*this, rest ? rest + 1 : nullptr, reply);
        return true;
    }
    if (isCommand(word, "demostop")) {
        demoStopCommand(*this, reply);
        return true;
    }
    if (isCommand(word, "demoplay")) {
        const char* rest = tokens.restOfLine();
        demoPlayCommand(*this, rest ? rest + 1 : nullptr, reply);
        return true;
    }
    if (isCommand(word, "help")) {
        consoleHelpText(reply);
        return true;
    }
    return false;
}
