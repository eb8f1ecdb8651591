// Scenes: scene_rippled_tunnel_asteroids. Not drawn yet: each entry point
// keeps its place in the schedule.
#include "scenes/scenes.h"

void scene_rippled_tunnel_asteroids(int /*t*/) {}
