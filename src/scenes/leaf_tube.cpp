// Scenes: scene_leaf_tube. Not drawn yet: each entry point
// keeps its place in the schedule.
#include "scenes/scenes.h"

void scene_leaf_tube(int /*t*/) {}
