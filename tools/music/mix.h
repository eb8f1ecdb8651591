// The mix laid on the picture and mastered: the music follows the timeline's slow
// fades, is silent in its blacks, and is brought to the loudness of a released track.
#pragma once

#include <cstddef>
#include <vector>

#include "score.h"

constexpr double target_lufs = -14.0;
constexpr double ceiling_dbfs = -2.0; // sample peak, so that the encoded true peak stays under −1 dBTP

// The gain of the music at each frame: 0 in the blacks, and under the picture's fades
// the square of the picture's brightness (1 − the black's opacity: the square sounds
// as even a fade as the picture looks), with slopes of a few milliseconds at its cuts
// (inside the sounding side, so a black stays silent to its first frame).
std::vector<float> picture_gain(const Cues& cues, std::size_t frames);

// Multiplies interleaved stereo by picture_gain.
void follow_picture(std::vector<float>& pcm, const Cues& cues);

// Integrated loudness (EBU R 128) of interleaved stereo, in LUFS.
double integrated_loudness(const std::vector<float>& pcm);

// To target_lufs integrated, every sample at most ceiling_dbfs (a look-ahead limiter
// for the few peaks above it).
void master(std::vector<float>& pcm);
