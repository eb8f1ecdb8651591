// Scenes: scene_azurite_clouds, scene_text_ring. Not drawn yet: each entry point
// keeps its place in the schedule.
#include "scenes/scenes.h"

void scene_azurite_clouds(int /*t*/) {}
void scene_text_ring(int /*t*/) {}
