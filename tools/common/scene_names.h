// The names the tools print for the show's scenes and schedule entries.
#pragma once

#include <cstdint>
#include <string>

#include "show/timeline.h"

// "liquid_sprites"; the scene that takes a mode as "sculpture_on_rings (mode 2)";
// "?" for a function the table does not know.
std::string scene_label(const SceneCall& call);
// The entry of the scene schedule at ms: its scene, "crossfade A -> B" or "(no scene)".
std::string entry_label(uint32_t ms);
