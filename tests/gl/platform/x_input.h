// Sends input to the virtual X server with xdotool, the way a user would, and bounds
// every wait of a test by a wall-clock limit of its own.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>

// Runs `xdotool <arguments>` for at most `seconds` (a search with --sync waits for its
// window); true when it succeeded. Running out of time is a test failure naming the
// command, and the command is killed.
inline bool xdotool(const std::string& arguments, int seconds = 30) {
    std::string command =
        "timeout -k 5 " + std::to_string(seconds) + " xdotool " + arguments + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 124 || code == 137)
        ADD_FAILURE() << "gave up after " << seconds << " s waiting for: xdotool " << arguments;
    return status == 0;
}

// Focuses the window whose title is exactly title (waiting until it is mapped).
inline bool focusWindow(const std::string& title) {
    return xdotool("search --sync --onlyvisible --name '^" + title + "$' windowfocus --sync");
}

// For a call that blocks in this process (a modal box, a whole program run): when the
// guard is still alive after `seconds`, the run ends with a message naming what it
// waited for; the virtual X server goes with it (scripts/with-xvfb).
class TimeLimit {
public:
    TimeLimit(int seconds, std::string waitingFor)
        : what(std::move(waitingFor)), watcher([this, seconds] {
              std::unique_lock<std::mutex> lock(mutex);
              if (done.wait_for(lock, std::chrono::seconds(seconds), [this] { return finished; }))
                  return;
              std::fprintf(stderr, "FAILED: gave up after %d s waiting for %s\n", seconds,
                           what.c_str());
              std::fflush(stderr);
              std::_Exit(1);
          }) {}
    ~TimeLimit() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        done.notify_one();
        watcher.join();
    }

private:
    std::string what;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread watcher; // last: starts once the rest is ready
};
