// Scenes: scene_pods_text_ring, scene_amethyst_wave_scroller. Not drawn yet: each entry point
// keeps its place in the schedule.
#include "scenes/scenes.h"

void scene_pods_text_ring(int /*t*/) {}
void scene_amethyst_wave_scroller(int /*t*/) {}
