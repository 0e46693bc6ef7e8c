// What an end-to-end test needs to use the real program as a user would: a virtual X
// server of its own, the program started in its working directory with a private home
// and configuration folder, keys and text sent with xdotool, the clipboard read with
// xclip, and every wait bounded by a time limit.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace e2e {

// A child process; killed (with its process group) on destruction if still running.
class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    // stdout and stderr go to `logPath` (when not empty). `env` entries are NAME=VALUE
    // added to (or replacing in) the current environment.
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& workingDir, const std::string& logPath);
    // True once the process has ended within `seconds` (false, still running, when it has
    // not; the destructor kills it); exitCode() then holds its status
    // (128 + signal when killed by one).
    bool waitExit(double seconds);
    bool running();
    void kill();
    int exitCode() const { return code; }
    pid_t id() const { return pid; }

private:
    pid_t pid = -1;
    int code = -1;
};

// Runs a command to its end (at most `seconds`, then kills it and says so on standard
// error) and returns its standard output.
std::string capture(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    double seconds, int* exitCode = nullptr);

class VirtualDisplay {
public:
    // `options` are more arguments for Xvfb (split at spaces), e.g. "-fp built-ins".
    explicit VirtualDisplay(const char* screen = "1280x1024x24", const std::string& options = "");
    // Stops the server and removes its folder.
    ~VirtualDisplay();
    bool ok() const { return !name.empty(); }
    const std::string& display() const { return name; } // ":N"
    std::vector<std::string> env() const { return {"DISPLAY=" + name}; }
    // The server's own scratch folder (its display number, its log); removed with it.
    const std::string& folder() const { return dir; }

private:
    Process server;
    std::string name;
    std::string dir;
};

// A scratch home for one run: HOME (with Desktop/), XDG_CONFIG_HOME, removed afterwards.
class ScratchHome {
public:
    ScratchHome();
    ~ScratchHome();
    const std::string& path() const { return root; }
    std::string desktop() const { return root + "/Desktop"; }
    std::string settingsFile() const { return root + "/config/Ombrix/settings.reg"; }
    std::vector<std::string> env() const;

private:
    std::string root;
};

// xdotool and xclip against one display.
class Desktop {
public:
    explicit Desktop(const VirtualDisplay& display) : displayEnv(display.env()) {}
    // The first window whose name matches the regular expression, waiting up to `seconds`,
    // or until `owner` (when given) has ended; empty, and a line on standard error, when
    // none came.
    std::string findWindow(const std::string& nameRegex, double seconds, Process* owner = nullptr);
    std::string windowName(const std::string& window);
    bool windowGeometry(const std::string& window, int& x, int& y, int& width, int& height);
    void focus(const std::string& window);
    std::string focusedWindow();
    void key(const std::string& keys);           // e.g. "Return", "alt+Return", "F9"
    void keyDown(const std::string& key);
    void keyUp(const std::string& key);
    void type(const std::string& text);
    void click(int button);
    void moveMouse(int x, int y);
    std::string clipboard();
    const std::vector<std::string>& env() const { return displayEnv; }

private:
    std::string xdotool(const std::vector<std::string>& args, double seconds = 20);
    std::vector<std::string> displayEnv;
};

// A private copy of the demo's data tree (symbolic links to the files of `demoRoot`,
// the folder holding Dof/, Models/ and Textures/), so that each run has its own working
// directory for "demo.log". Returns the new Dof folder; the tree lives until `scratch` goes.
std::string privateDemoTree(const std::string& demoRoot, const ScratchHome& scratch);
// Writes a settings file with the given integer values (name, value).
void writeSettings(const ScratchHome& home, const std::vector<std::pair<std::string, int>>& values);
// Integer values of the settings file; missing names are absent.
std::vector<std::pair<std::string, int>> readSettings(const ScratchHome& home);

std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
void sleepSeconds(double seconds);
double secondsNow(); // a monotonic clock
// Polls `condition` every 50 ms until it holds or `seconds` of wall-clock time have
// passed (however long each poll takes).
template <class F> bool waitFor(double seconds, F condition) {
    double end = secondsNow() + seconds;
    while (secondsNow() < end) {
        if (condition()) return true;
        sleepSeconds(0.05);
    }
    return condition();
}

} // namespace e2e
