// Scenes: scene_spark_spin, scene_sea_starfield. Not drawn yet: each entry point
// keeps its place in the schedule.
#include "scenes/scenes.h"

void scene_spark_spin(int /*t*/) {}
void scene_sea_starfield(int /*t*/) {}
