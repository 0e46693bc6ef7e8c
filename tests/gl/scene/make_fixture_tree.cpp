// make_fixture_tree DIR: writes the scene's fixture data tree under DIR, so that
// `dof` can be run by hand from DIR/Dof without the asset pipeline.
#include <cstdio>

#include "scene_data.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make_fixture_tree DIR\n");
        return 2;
    }
    return scenedata::writeDataTree(argv[1]) ? 0 : 1;
}
