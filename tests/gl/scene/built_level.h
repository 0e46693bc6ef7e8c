// The program on the build's own data tree (SCENE_DEMO_ROOT): a SceneApp with its window,
// its context and the level loaded, in a scratch home of its own, for tests that judge
// the level itself. Tests skip when the build has no data tree.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/main_loop.h"
#include "scene/scene_app.h"

struct BuiltLevel {
    SceneApp* app = nullptr; // set once the level is loaded
    std::string scratch;

    static bool exists(const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }

    // Opens the level in a width x height window; app stays null when the build has no
    // data tree or a step fails (the failure is the test's).
    void open(const char* name, int width, int height) {
        const std::string root = SCENE_DEMO_ROOT;
        if (!exists(root + "/Models/Quarnel/Map.vorn") || !exists(root + "/Dof/LightMap.dds"))
            return;
        std::string pattern = std::string("/tmp/scene-") + name + "-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(&pattern[0]));
        scratch = pattern;
        setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);
        setenv("HOME", scratch.c_str(), 1);
        ASSERT_EQ(0, chdir((root + "/Dof").c_str()));
        SceneApp* opened = new SceneApp;
        appInstance = opened;
        ASSERT_TRUE(platform::registerWindowClass("Demo", windowProcedure));
        ASSERT_TRUE(opened->init());
        ASSERT_NE(nullptr, platform::createWindow("Demo", "Title", platform::STYLE_OVERLAPPED, 0, 0,
                                                  width, height));
        ASSERT_TRUE(opened->createContext());
        ASSERT_TRUE(opened->load());
        app = opened;
    }

    void removeScratch() {
        if (!scratch.empty()) std::filesystem::remove_all(scratch);
    }
};
