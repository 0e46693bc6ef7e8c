// dof: the depth-of-field demo. Runs from its working directory inside the
// data tree (demo/Dof, or the folder given with --data), with the level, textures
// and font beside it; started elsewhere without --data, from the program's own
// folder when that holds the data. `dof --help` lists the options.
#include <new>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "foundation/native_path.h"
#include "framework/command_line.h"
#include "framework/main_loop.h"
#include "platform/native.h"
#include "scene/scene_app.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments = commandLineArguments(argc, argv);
    std::vector<const char*> argumentTexts;
    for (const std::string& argument : arguments)
        argumentTexts.push_back(argument.c_str());
    CommandLine options;
    int early = readCommandLine((int)argumentTexts.size(), argumentTexts.data(), options);
    if (early >= 0) return early;
    // Started from another folder (a shortcut without a working folder, the Run box, a
    // prompt elsewhere): the data tree lies around the program itself.
    std::string programFolder;
    if (!options.dataFolder && pathKind(SCENE_MODEL_FILE) == PATH_MISSING &&
        platform::native::programFolder(programFolder) &&
        pathKind((programFolder + "/" SCENE_MODEL_FILE).c_str()) != PATH_MISSING)
        options.dataFolder = programFolder.c_str();
#if defined(__GLIBC__)
    // The software GL driver now and then allocates and frees a block of half a
    // megabyte to a megabyte. glibc raises its mmap threshold past each mapped block
    // freed, after which such blocks come from the heap, which fragments and creeps up
    // by a megabyte every few minutes for as long as the program runs. A fixed
    // threshold (the usual 128 KiB) keeps them mapped and returned: the resident
    // size stays flat.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    // The one application object, made before the entry point runs; a failed
    // allocation leaves appInstance null, which runApplication reports.
    appInstance = new (std::nothrow) SceneApp;
    requiredDataFiles = SCENE_DATA_FILES;
    return runApplication(options);
}
