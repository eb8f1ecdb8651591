// Scenes: scene_monitor_tower. Not drawn yet: each entry point
// keeps its place in the schedule.
#include "scenes/scenes.h"

void scene_monitor_tower(int /*t*/) {}
