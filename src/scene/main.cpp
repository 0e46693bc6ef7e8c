// dof: the depth-of-field demo. Runs from its working directory inside the
// data tree (demo/Dof), with the level, textures and font beside it.
#include <new>

#include "framework/main_loop.h"
#include "scene/scene_app.h"

int main() {
    // The one application object, made before the entry point runs; a failed
    // allocation leaves appInstance null, which runApplication reports.
    appInstance = new (std::nothrow) SceneApp;
    return runApplication();
}
