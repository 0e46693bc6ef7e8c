// Process, display and input helpers for the end-to-end tests.
#include "harness.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts outside programs in process groups of their own and polls them under time limits, so that
// a test can drive a real X session. Process and capture() both go through spawn(): the first
// keeps the child for later polling, the second waits for the end and hands back the output.
// VirtualDisplay runs Xvfb as a Process, and its DISPLAY entry goes to Desktop, which works by
// running X tools through capture(). The settings and demo-tree helpers write inside a
// ScratchHome, which must outlive the programs using it.
extern char** environ;

namespace e2e {

namespace {

// Names are compared whole, up to the '='. With HOME=/root and PATH=/bin inherited, an extra
// HOME=/tmp/x gives PATH=/bin, HOME=/tmp/x.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
        std::string entry(*e);
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& x : extra)
            if (x.substr(0, x.find('=')) == name) replaced = true;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Returns the child's pid, or -1 when fork fails. The child reports its own failures by exit
// status: 126 for the working directory, 127 for the program. `argv` needs at least the program's
// name, and `outFd` stays the caller's to close.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
            const std::string& dir, int outFd) {
    // Everything that allocates is done before the fork; the child only uses the finished arrays.
    // Their pointers borrow from `argv` and `env`, so neither may change before the exec.
    std::vector<std::string> env = mergedEnvironment(extraEnv);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // The child leads a group whose id is its own pid, so a signal to -pid also reaches the
        // programs it starts.
        setpgid(0, 0);
        // A test killed by its time limit takes its X server and program with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
        int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, 0);
        // With no descriptor given, the child writes to the test's own stdout and stderr.
        if (outFd >= 0) {
            dup2(outFd, 1);
            dup2(outFd, 2);
        }
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    return pid;
}

} // namespace

double secondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void sleepSeconds(double seconds) {
    std::this_thread::sleep_for(std::chrono::microseconds((long long)(seconds * 1e6)));
}

Process::~Process() { kill(); }

// True means only that the fork worked: a program that cannot be run still gives true and ends
// later with code 127. Start only an object without a live child, since `pid` is overwritten.
bool Process::start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::string& workingDir, const std::string& logPath) {
    int fd = -1;
    if (!logPath.empty()) fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid = spawn(argv, env, workingDir, fd);
    if (fd >= 0) close(fd);
    code = -1;
    return pid > 0;
}

// Asking also reaps: the call that finds the child ended stores its code and clears `pid`, so
// later calls cannot touch a reused pid.
bool Process::running() {
    if (pid <= 0) return false;
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == 0) return true;
    // A normal "exit 3" gives 3; death by SIGKILL (9) gives 137.
    if (r == pid) code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid = -1;
    return false;
}

bool Process::waitExit(double seconds) {
    return waitFor(seconds, [&] { return !running(); });
}

// Asks with SIGTERM, then forces with SIGKILL after 3 s, so it can block for about 13 s.
// waitExit() reaps the child on the way.
void Process::kill() {
    if (!running()) return;
    ::kill(-pid, SIGTERM);
    if (!waitExit(3)) {
        ::kill(-pid, SIGKILL);
        if (!waitExit(10))
            std::fprintf(stderr, "e2e: process %d did not end within 10 s of SIGKILL\n", (int)pid);
    }
}

static std::string describe(const std::vector<std::string>& argv) {
    std::string text;
    for (const std::string& a : argv)
        text += (text.empty() ? "" : " ") + a;
    return text;
}

// Output goes to a temporary file, not a pipe: the parent only polls, and a child with much to say
// would block on a full pipe. After a timeout `exitCode` receives -1, and the output written so
// far is still returned.
std::string capture(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    double seconds, int* exitCode) {
    char path[] = "/tmp/e2e-capture-XXXXXX";
    int fd = mkstemp(path);
    // The last "sh" becomes $0 and the command becomes "$@", so arguments with spaces need no
    // quoting. exec keeps the pid the command's own, and its stderr is dropped from the captured
    // text.
    std::vector<std::string> full = {"sh", "-c", "exec \"$@\" 2>/dev/null", "sh"};
    full.insert(full.end(), argv.begin(), argv.end());
    pid_t pid = spawn(full, env, "", fd);
    close(fd);
    int code = -1;
    bool done = waitFor(seconds, [&] {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return r == pid;
    });
    if (!done) {
        std::fprintf(stderr, "e2e: gave up after %g s waiting for `%s` to end; killed it\n",
                     seconds, describe(argv).c_str());
        ::kill(-pid, SIGKILL);
        // SIGKILL has been sent, so this blocking wait only collects the child and leaves no
        // zombie.
        waitpid(pid, nullptr, 0);
    }
    if (exitCode) *exitCode = code;
    std::string out = readFile(path);
    unlink(path);
    return out;
}

VirtualDisplay::VirtualDisplay(const char* screen, const std::string& options) {
    char folder[] = "/tmp/e2e-xvfb-XXXXXX";
    if (!mkdtemp(folder)) return;
    dir = folder;
    std::string fifo = dir + "/display";
    // Xvfb picks a free display itself and writes its number to fd 3.
    std::string log = dir + "/log";
    // The shell opens the number's file as descriptor 3. $3 is left unquoted so that `options`
    // splits into separate arguments.
    server.start({"sh", "-c", "exec Xvfb -displayfd 3 -screen 0 \"$1\" -nolisten tcp $3 3>\"$2\"",
                  "sh", screen, fifo, options},
                 {}, "", log);
    std::string number;
    bool started = waitFor(30, [&] {
        number = readFile(fifo);
        // The newline marks the number as complete; without it, a partly written "12" could be
        // taken for display 1.
        return !number.empty() && number.back() == '\n';
    });
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (started && !number.empty())
        name = ":" + number;
    else
        std::fprintf(stderr, "e2e: gave up after 30 s waiting for Xvfb's display number:\n%s\n",
                     readFile(log).c_str());
}

VirtualDisplay::~VirtualDisplay() {
    // Stopped here, before the files go: the member's own destructor would run only after this
    // body. rmdir needs the folder empty.
    server.kill();
    if (!dir.empty()) {
        unlink((dir + "/display").c_str());
        unlink((dir + "/log").c_str());
        rmdir(dir.c_str());
    }
}

ScratchHome::ScratchHome() {
    char dir[] = "/tmp/e2e-home-XXXXXX";
    if (mkdtemp(dir)) root = dir;
    mkdir((root + "/Desktop").c_str(), 0755);
    mkdir((root + "/config").c_str(), 0755);
}

ScratchHome::~ScratchHome() {
    // E2E_KEEP set to anything, even an empty value, keeps the folder for inspection.
    if (!root.empty() && !std::getenv("E2E_KEEP")) capture({"rm", "-rf", root}, {}, 20);
}

std::vector<std::string> ScratchHome::env() const {
    return {"HOME=" + root, "XDG_CONFIG_HOME=" + root + "/config"};
}

std::string Desktop::xdotool(const std::vector<std::string>& args, double seconds) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return capture(argv, displayEnv, seconds);
}

std::string Desktop::findWindow(const std::string& nameRegex, double seconds, Process* owner) {
    // xdotool cannot read a name stored as UTF8_STRING (SDL's message box does that),
    // so the names come from xwininfo's tree; each candidate must be viewable.
    std::regex pattern(nameRegex);
    std::string id;
    bool ended = false;
    waitFor(seconds, [&] {
        // Checked before the windows, so that a window shown just before the end counts.
        ended = owner && !owner->running();
        std::istringstream tree(capture({"xwininfo", "-root", "-tree"}, displayEnv, 10));
        for (std::string line; std::getline(tree, line);) {
            // A line such as `0x1400003 "Demo": (...)` gives the window 0x1400003 and the name
            // Demo; lines without a quoted name are skipped.
            size_t start = line.find("0x"), open = line.find(" \"");
            if (start == std::string::npos || open == std::string::npos) continue;
            size_t close = line.find("\":", open + 2);
            if (close == std::string::npos) continue;
            std::string name = line.substr(open + 2, close - open - 2);
            if (!std::regex_search(name, pattern)) continue;
            std::string window = line.substr(start, line.find(' ', start) - start);
            std::string info = capture({"xwininfo", "-id", window}, displayEnv, 10);
            if (info.find("Map State: IsViewable") != std::string::npos) {
                // Decimal, as xdotool prints ids: 0x1400003 becomes "20971523", which can be
                // compared with focusedWindow().
                id = std::to_string(std::strtoul(window.c_str(), nullptr, 16));
                return true;
            }
        }
        return ended;
    });
    if (id.empty() && ended)
        std::fprintf(stderr,
                     "e2e: stopped waiting for a window named /%s/: its program has ended\n",
                     nameRegex.c_str());
    else if (id.empty())
        std::fprintf(stderr, "e2e: gave up after %g s waiting for a window named /%s/\n", seconds,
                     nameRegex.c_str());
    return id;
}

std::string Desktop::windowName(const std::string& window) {
    std::string out = capture({"xwininfo", "-id", window}, displayEnv, 10);
    // Searching for the closing quote from the end keeps quotes inside the name.
    size_t open = out.find(" \""), close = out.rfind("\"");
    return open != std::string::npos && close > open ? out.substr(open + 2, close - open - 2) : "";
}

// On false, some of the references may already have been set, so use them only after true.
bool Desktop::windowGeometry(const std::string& window, int& x, int& y, int& width, int& height) {
    std::string out = xdotool({"getwindowgeometry", "--shell", window});
    int found = 0;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("X=", 0) == 0) x = std::atoi(line.c_str() + 2), found++;
        if (line.rfind("Y=", 0) == 0) y = std::atoi(line.c_str() + 2), found++;
        if (line.rfind("WIDTH=", 0) == 0) width = std::atoi(line.c_str() + 6), found++;
        if (line.rfind("HEIGHT=", 0) == 0) height = std::atoi(line.c_str() + 7), found++;
    }
    return found == 4;
}

void Desktop::focus(const std::string& window) {
    xdotool({"windowfocus", "--sync", window}, 10);
}
std::string Desktop::focusedWindow() {
    std::string out = xdotool({"getwindowfocus"}, 10);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

void Desktop::key(const std::string& keys) { xdotool({"key", "--delay", "60", keys}); }
void Desktop::keyDown(const std::string& k) { xdotool({"keydown", k}); }
void Desktop::keyUp(const std::string& k) { xdotool({"keyup", k}); }
// At 40 ms a character, the 60 s limit leaves room for fewer than 1500 characters.
void Desktop::type(const std::string& text) { xdotool({"type", "--delay", "40", text}, 60); }
void Desktop::click(int button) { xdotool({"click", std::to_string(button)}); }
void Desktop::moveMouse(int x, int y) {
    xdotool({"mousemove", std::to_string(x), std::to_string(y)});
}

std::string Desktop::clipboard() {
    return capture({"xclip", "-o", "-selection", "clipboard"}, displayEnv, 10);
}

// Dof is a real folder, so new files stay in the scratch home, but writing to a linked file
// changes the original. `demoRoot` should be absolute, because a link stores the path as given.
std::string privateDemoTree(const std::string& demoRoot, const ScratchHome& scratch) {
    std::string root = scratch.path() + "/demo";
    capture({"sh", "-c",
             "set -e; mkdir -p \"$2/Dof\"; for d in \"$1\"/*; do [ \"$(basename \"$d\")\" = Dof ] || "
             "ln -s \"$d\" \"$2/\"; done; for f in \"$1\"/Dof/*; do ln -s \"$f\" \"$2/Dof/\"; done",
             "sh", demoRoot, root},
            {}, 20);
    return root + "/Dof";
}

void writeSettings(const ScratchHome& home, const std::vector<std::pair<std::string, int>>& values) {
    mkdir((home.path() + "/config/Ombrix").c_str(), 0755);
    std::ofstream f(home.settingsFile(), std::ios::binary);
    for (const auto& v : values) {
        char line[128];
        // Width 1024 becomes "Width"=dword:00000400, and -1 becomes ffffffff, which readSettings()
        // turns back into -1.
        std::snprintf(line, sizeof line, "\"%s\"=dword:%08x\n", v.first.c_str(), (unsigned)v.second);
        f << line;
    }
}

std::vector<std::pair<std::string, int>> readSettings(const ScratchHome& home) {
    std::vector<std::pair<std::string, int>> values;
    std::istringstream lines(readFile(home.settingsFile()));
    for (std::string line; std::getline(lines, line);) {
        size_t close = line.find("\"=dword:");
        if (line.empty() || line[0] != '"' || close == std::string::npos) continue;
        // The marker is 8 characters long, so the digits start at close + 8.
        values.push_back({line.substr(1, close - 1),
                          (int)std::strtoul(line.c_str() + close + 8, nullptr, 16)});
    }
    return values;
}

// A missing file reads as empty, which lets VirtualDisplay poll for one not yet created.
std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace e2e
