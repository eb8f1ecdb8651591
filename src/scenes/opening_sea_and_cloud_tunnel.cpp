// Scenes: scene_caustic_sea, scene_twisting_cloud_tunnel. Not drawn yet: each entry point
// keeps its place in the schedule.
#include "scenes/scenes.h"

void scene_caustic_sea(int /*t*/) {}
void scene_twisting_cloud_tunnel(int /*t*/) {}
