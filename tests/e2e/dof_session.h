// One run of the real program for an end-to-end test: a virtual X server, a private
// home and data tree, the program started in its working directory, and the few things
// a user does with it (keys, console commands, screenshots).
#pragma once

#include "harness.h"

#include <memory>
#include <string>
#include <vector>

namespace e2e {

struct Screenshot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb; // top row first
    bool ok() const { return width > 0; }
    // Mean absolute difference of neighbouring pixels' luminance over a region (fractions
    // of the picture): a sharpness figure.
    double sharpness(double x0, double y0, double x1, double y1) const;
    double meanLuminance() const;
};

class DofSession {
public:
    // `demoRoot` is the folder holding Dof/, Models/ and Textures/; `xvfbOptions` go to
    // the virtual X server.
    explicit DofSession(const std::string& demoRoot, const char* screen = "1280x1024x24",
                        const std::string& xvfbOptions = "");
    ~DofSession();

    ScratchHome home;
    VirtualDisplay display;
    Desktop desktop;
    std::string dofDir; // private working directory (links to the data tree)
    Process process;

    std::string outputPath() const { return home.path() + "/dof-output.txt"; }
    std::string output() const { return readFile(outputPath()); }

    // The program (the private tree's dof unless named) with its command-line arguments.
    bool start(const std::string& program = "", const std::vector<std::string>& arguments = {});
    // Waits for the program's window titled by `titleRegex`, focuses it; empty when none
    // came within `seconds` or the program has ended.
    std::string waitForWindow(const std::string& titleRegex, double seconds = 120);
    // Types a command into the console and returns the reply lines it added to the
    // history (read through the clipboard copy, as a user would paste them).
    std::vector<std::string> command(const std::string& text);
    // Presses the screenshot key and reads the new file back with the project's reader.
    Screenshot screenshot();
    // Lets some frames pass (wall-clock).
    void wait(double seconds) { sleepSeconds(seconds); }
    // Escape, then waits for the end; false if it did not end.
    bool quit(double seconds = 60);

private:
    std::vector<std::string> history(const std::string& mustHold);
    std::string window;
    int shots = 0;
    size_t copiedBytes = 0;
};

} // namespace e2e
