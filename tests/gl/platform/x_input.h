// Sends input to the virtual X server with xdotool, the way a user would.
#pragma once

#include <cstdlib>
#include <string>

// Runs `xdotool <arguments>`; true when it succeeded.
inline bool xdotool(const std::string& arguments) {
    std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Focuses the window whose title is exactly title (waiting until it is mapped).
inline bool focusWindow(const std::string& title) {
    return xdotool("search --sync --onlyvisible --name '^" + title + "$' windowfocus --sync");
}
