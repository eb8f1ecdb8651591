// Scenes: scene_gold_over_pyrite. Not drawn yet: each entry point
// keeps its place in the schedule.
#include "scenes/scenes.h"

void scene_gold_over_pyrite(int /*t*/) {}
