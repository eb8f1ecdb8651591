// Scenes: scene_sea_tunnel. Not drawn yet: each entry point
// keeps its place in the schedule.
#include "scenes/scenes.h"

void scene_sea_tunnel(int /*t*/) {}
