// Scenes: scene_rippling_sea, scene_heart_swarm. Not drawn yet: each entry point
// keeps its place in the schedule.
#include "scenes/scenes.h"

void scene_rippling_sea(int /*t*/) {}
void scene_heart_swarm(int /*t*/) {}
