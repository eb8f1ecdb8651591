// Scenes: scene_liquid_sprites. Not drawn yet: each entry point
// keeps its place in the schedule.
#include "scenes/scenes.h"

void scene_liquid_sprites(int /*t*/) {}
