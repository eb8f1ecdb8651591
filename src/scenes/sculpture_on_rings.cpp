// Scenes: scene_sculpture_on_rings. Not drawn yet: each entry point
// keeps its place in the schedule.
#include "scenes/scenes.h"

void scene_sculpture_on_rings(int /*t*/, int /*mode*/) {}
