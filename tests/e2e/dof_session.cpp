// Driving one run of the program for the end-to-end tests.
#include "dof_session.h"

#include "image/image.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sstream>

namespace e2e {

double Screenshot::sharpness(double x0, double y0, double x1, double y1) const {
    auto lum = [&](int x, int y) {
        const unsigned char* p = &rgb[((size_t)y * width + x) * 3];
        return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    };
    int ax = (int)(x0 * width), bx = (int)(x1 * width) - 1;
    int ay = (int)(y0 * height), by = (int)(y1 * height) - 1;
    double sum = 0;
    long n = 0;
    for (int y = ay; y < by; y++)
        for (int x = ax; x < bx; x++) {
            sum += std::fabs(lum(x + 1, y) - lum(x, y)) + std::fabs(lum(x, y + 1) - lum(x, y));
            n++;
        }
    return n ? sum / (double)n : 0;
}

double Screenshot::meanLuminance() const {
    double sum = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) sum += 0.299 * rgb[i] + 0.587 * rgb[i + 1] + 0.114 * rgb[i + 2];
    return rgb.empty() ? 0 : sum / (double)(rgb.size() / 3);
}

namespace {

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// When a wait for the program runs out: whether it still runs and where each of its
// threads is (name, state, the kernel function it sleeps in), and the windows on the
// display, so that a hang can be told from a slow start or a wrong title.
void reportProgramState(Process& process, const Desktop& desktop) {
    pid_t pid = process.id();
    if (!process.running()) {
        std::fprintf(stderr, "e2e: the program has ended, status %d\n", process.exitCode());
    } else {
        std::string threads, task = "/proc/" + std::to_string(pid) + "/task";
        if (DIR* d = opendir(task.c_str())) {
            while (dirent* e = readdir(d)) {
                if (e->d_name[0] == '.') continue;
                std::string t = task + "/" + e->d_name, stat = readFile(t + "/stat");
                size_t close = stat.rfind(')');
                char state =
                    close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
                threads += "\n  " + firstLine(readFile(t + "/comm")) + " " + state + " " +
                           readFile(t + "/wchan");
            }
            closedir(d);
        }
        std::fprintf(stderr, "e2e: the program (pid %d) still runs; its threads:%s\n", (int)pid,
                     threads.c_str());
    }
    std::string windows, tree = capture({"xwininfo", "-root", "-tree"}, desktop.env(), 10);
    std::istringstream lines(tree);
    for (std::string line; std::getline(lines, line);)
        if (line.find("0x") != std::string::npos && line.find(" \"") != std::string::npos)
            windows += "\n" + line;
    std::fprintf(stderr, "e2e: named windows on the display:%s\n",
                 windows.empty() ? " none" : windows.c_str());
}

} // namespace

DofSession::DofSession(const std::string& demoRoot, const char* screen,
                       const std::string& xvfbOptions)
    : display(screen, xvfbOptions), desktop(display) {
    dofDir = privateDemoTree(demoRoot, home);
}

DofSession::~DofSession() { process.kill(); }

bool DofSession::start(const std::string& program, const std::vector<std::string>& arguments) {
    copiedBytes = 0;
    if (!display.ok()) return false;
    std::vector<std::string> env = display.env();
    for (const std::string& e : home.env()) env.push_back(e);
    std::vector<std::string> argv = {program.empty() ? dofDir + "/dof" : program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return process.start(argv, env, dofDir, outputPath());
}

std::string DofSession::waitForWindow(const std::string& titleRegex, double seconds) {
    window = desktop.findWindow(titleRegex, seconds, &process);
    if (window.empty()) {
        reportProgramState(process, desktop);
        return window;
    }
    // Keys sent before the program has taken the focus would be lost; a loaded machine
    // can take a while to deliver it.
    desktop.focus(window);
    if (!waitFor(10, [&] { return desktop.focusedWindow() == window; }))
        std::fprintf(stderr, "e2e: gave up after 10 s waiting for the focus on /%s/; going on\n",
                     titleRegex.c_str());
    wait(0.5);
    return window;
}

std::vector<std::string> DofSession::history(const std::string& mustHold) {
    // The copy happens when the program gets to the key, which on a loaded machine with
    // a software renderer can be seconds behind what was typed; until then the clipboard
    // holds the previous copy. The history only grows, so the new copy is the longer one
    // holding the command's echo. Ctrl+C is pressed again now and then in case the
    // first press reached the program before the command ran.
    std::string text;
    bool copied = false;
    for (int attempt = 0; attempt < 12 && !copied; attempt++) {
        desktop.key("ctrl+c");
        copied = waitFor(5, [&] {
            text = desktop.clipboard();
            // Lines end in CR LF as the program copies them; a clipboard bridge (Wine's)
            // may hand them over with LF alone.
            return text.size() > copiedBytes && (text.find(mustHold + "\r\n") != std::string::npos ||
                                                 text.find(mustHold + "\n") != std::string::npos);
        });
    }
    if (!copied)
        std::fprintf(
            stderr,
            "e2e: gave up after 12 copies of 5 s each waiting for the clipboard to hold \"%s\"\n",
            mustHold.c_str());
    copiedBytes = text.size();
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> DofSession::command(const std::string& text) {
    desktop.key("Tab");
    desktop.type(text);
    desktop.key("Return");
    wait(0.3);
    std::vector<std::string> lines = history(">" + text);
    desktop.key("Tab");
    if (std::getenv("E2E_VERBOSE")) std::fprintf(stderr, "[console] %s -> %s\n", text.c_str(),
                                                  lines.empty() ? "(nothing)" : lines.back().c_str());
    // The reply is everything after the last echo of this command.
    std::vector<std::string> reply;
    for (size_t i = lines.size(); i-- > 0;) {
        if (lines[i] == ">" + text) {
            reply.assign(lines.begin() + (long)i + 1, lines.end());
            break;
        }
    }
    return reply;
}

Screenshot DofSession::screenshot() {
    char name[64];
    std::snprintf(name, sizeof name, "/Screenshot%02d.tga", shots);
    std::string path = home.desktop() + name;
    desktop.key("F9");
    Screenshot shot;
    if (!waitFor(20, [&] { return fileExists(path); })) {
        std::fprintf(stderr, "e2e: gave up after 20 s waiting for %s after F9\n", path.c_str());
        return shot;
    }
    shots++;
    Image image;
    // The file is written in one go between frames; retry while it is being written.
    if (!waitFor(10,
                 [&] { return image.load(path.c_str(), true, MipNone) && image.format == RGB8; })) {
        std::fprintf(stderr, "e2e: gave up after 10 s waiting for %s to be readable RGB8\n",
                     path.c_str());
        return shot;
    }
    shot.width = image.width;
    shot.height = image.height;
    shot.rgb.assign(image.pixels, image.pixels + (size_t)image.width * image.height * 3);
    return shot;
}

bool DofSession::quit(double seconds) {
    desktop.key("Escape");
    if (process.waitExit(seconds)) return true;
    std::fprintf(
        stderr, "e2e: gave up after %g s waiting for the program to end after Escape; killing it\n",
        seconds);
    process.kill();
    return false;
}

} // namespace e2e
