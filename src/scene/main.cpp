// dof: the depth-of-field demo. Runs from its working directory inside the
// data tree (demo/Dof, or the folder given with --data), with the level, textures
// and font beside it. `dof --help` lists the options.
#include <new>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "framework/command_line.h"
#include "framework/main_loop.h"
#include "scene/scene_app.h"

int main(int argc, char** argv) {
    CommandLine options;
    int early = readCommandLine(argc, argv, options);
    if (early >= 0) return early;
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
    return runApplication(options);
}
