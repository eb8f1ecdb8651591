// Scenes: scene_flower_tufts. Not drawn yet: each entry point
// keeps its place in the schedule.
#include "scenes/scenes.h"

void scene_flower_tufts(int /*t*/) {}
