// Driving one run of dof.exe under Wine (see wine_session.h).
#include "wine_session.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace e2e {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Ends every process of the prefix and waits until its server is gone.
void endWine() {
    capture({"sh", "-c", "wineserver -k; wineserver -w"}, {}, 60);
}

} // namespace

std::string WineSession::distFolder() {
    return environment("DOF_WINDOWS_DIST");
}

WineSession::WineSession(const char* screen) : dof(distFolder(), screen) {
    withWine = environment("DOF_WITH_WINE");
    std::string prefix = environment("WINEPREFIX");
    if (distFolder().empty() || withWine.empty() || prefix.empty()) {
        why = "DOF_WINDOWS_DIST, DOF_WITH_WINE and WINEPREFIX must be set (make test-windows sets "
              "them)";
        return;
    }
    if (!fileExists(distFolder() + "/Dof/dof.exe")) {
        why = "no dof.exe in " + distFolder() + "/Dof (make windows)";
        return;
    }
    if (!dof.display.ok()) {
        why = "no virtual X server";
        return;
    }
    endWine(); // a previous session's programs belong to a display that is gone
    // The prefix's desktop folder is a link that Wine follows: point it at this home's.
    int code = -1;
    capture({"sh", "-c",
             "set -e; for d in \"$1\"/drive_c/users/*/; do [ \"$(basename \"$d\")\" = Public ] && "
             "continue; "
             "rm -rf \"${d}Desktop\"; ln -s \"$2\" \"${d}Desktop\"; done",
             "sh", prefix, dof.home.desktop()},
            {}, 20, &code);
    if (code != 0) {
        why = "could not point the desktop folder of " + prefix + " at " + dof.home.desktop();
        return;
    }
    wine({"reg", "delete", "HKCU\\Software\\Ombrix", "/f"}, 120);
    // The program starts through a script in its folder, so the harness runs it as it runs
    // the Linux program: one command, in the Dof folder.
    std::ofstream(dof.dofDir + "/dof-under-wine")
        << "#!/bin/sh\nexec \"" << withWine << "\" ./dof.exe \"$@\"\n";
    chmod((dof.dofDir + "/dof-under-wine").c_str(), 0755);
    ok = true;
}

WineSession::~WineSession() {
    dof.process.kill();
    endWine();
    // The private home goes with the session: the prefix gets a desktop folder of its own.
    std::string prefix = environment("WINEPREFIX");
    if (ok)
        capture({"sh", "-c",
                 "for d in \"$1\"/drive_c/users/*/; do [ \"$(basename \"$d\")\" = Public ] && "
                 "continue; "
                 "[ -L \"${d}Desktop\" ] && rm \"${d}Desktop\" && mkdir \"${d}Desktop\"; done",
                 "sh", prefix},
                {}, 20);
}

bool WineSession::start() {
    return ok && dof.start(dof.dofDir + "/dof-under-wine");
}

std::string WineSession::wine(const std::vector<std::string>& args, double seconds, int* exitCode) {
    std::vector<std::string> argv = {withWine};
    argv.insert(argv.end(), args.begin(), args.end());
    // With the session's display: the first program of the prefix starts its desktop there.
    std::vector<std::string> env = dof.display.env();
    for (const std::string& e : dof.home.env())
        env.push_back(e);
    return capture(argv, env, seconds, exitCode);
}

std::map<std::string, int> WineSession::registry() {
    std::map<std::string, int> values;
    std::istringstream lines(wine({"reg", "query", "HKCU\\Software\\Ombrix"}));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string name, type, value;
        if (!(fields >> name >> type >> value) || type != "REG_DWORD") continue;
        values[name] = (int)(unsigned)std::strtoul(value.c_str(), nullptr, 0);
    }
    return values;
}

} // namespace e2e
