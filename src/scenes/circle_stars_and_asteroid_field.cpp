// Scenes: scene_circle_stars, scene_asteroid_field. Not drawn yet: each entry point
// keeps its place in the schedule.
#include "scenes/scenes.h"

void scene_circle_stars(int /*t*/) {}
void scene_asteroid_field(int /*t*/) {}
