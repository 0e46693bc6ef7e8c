// One run of dof.exe under Wine for an end-to-end test, on top of the harness of
// tests/e2e: a virtual X server, a private home and a private copy of the Windows
// download's data tree, the program started in its Dof folder through scripts/with-wine.
// The Wine prefix is the test run's own ($WINEPREFIX); each session clears the program's
// registry key first, points the prefix's desktop folder at the private home's Desktop,
// and ends every Wine process of the prefix when it goes, so the next session starts
// clean on its own X server.
#pragma once

#include "dof_session.h"

#include <map>
#include <string>
#include <vector>

namespace e2e {

class WineSession {
public:
    // The download's folder (holding Dof/, Models/, Textures/) and scripts/with-wine come
    // from the environment: DOF_WINDOWS_DIST and DOF_WITH_WINE.
    explicit WineSession(const char* screen = "1280x1024x24");
    ~WineSession();
    WineSession(const WineSession&) = delete;
    WineSession& operator=(const WineSession&) = delete;

    DofSession dof;
    bool ready() const { return ok; }
    std::string problem() const { return why; }

    bool start();
    // The values under HKEY_CURRENT_USER\Software\Ombrix as `wine reg query` lists them;
    // only REG_DWORD values, by name, as the signed 32-bit integers the program stores.
    std::map<std::string, int> registry();
    // Runs a program of the prefix (reg, cmd) to its end; its standard output.
    std::string wine(const std::vector<std::string>& args, double seconds = 120, int* exitCode = nullptr);

    static std::string distFolder();

private:
    bool ok = false;
    std::string why;
    std::string withWine;
};

} // namespace e2e
