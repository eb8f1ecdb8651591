// The score's sound: General MIDI instruments of a SoundFont, played by FluidSynth
// offline, in one thread, with fixed settings, so the same score always renders
// the same samples.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "score.h"

constexpr int sample_rate = 44'100;

// The Debian General MIDI SoundFont (fluid-soundfont-gm).
constexpr const char* default_soundfont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// The notes starting before seconds, played into interleaved stereo (left, right)
// of seconds × sample_rate frames; or the reason it failed.
struct Rendered {
    std::vector<float> pcm;
    std::optional<std::string> error;
};
Rendered play_score(const Score& score, double seconds, const std::string& soundfont);
