// Scenes: scene_fog_tunnel_twist. Not drawn yet: each entry point
// keeps its place in the schedule.
#include "scenes/scenes.h"

void scene_fog_tunnel_twist(int /*t*/) {}
