// Scenes: scene_cloud_tunnel_ripple, scene_caustic_layers, scene_cloud_spin, scene_screen_object. Not drawn yet: each entry point
// keeps its place in the schedule.
#include "scenes/scenes.h"

void scene_cloud_tunnel_ripple(int /*t*/) {}
void scene_caustic_layers(int /*t*/) {}
void scene_cloud_spin(int /*t*/) {}
void scene_screen_object(int /*t*/) {}
