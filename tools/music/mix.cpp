#include "mix.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>

#include "instruments.h"

namespace {

constexpr double cut_slope_s = 0.005;      // a cut's ramp, from full to silent
constexpr double limiter_attack_s = 0.010; // the limiter's gain falls full scale in this
constexpr double limiter_release_s = 0.3;  // … and comes back in this

// Lets gain fall by at most 1 / fall_frames a frame (reaching each low ahead of it) and
// rise by at most 1 / rise_frames a frame; never raises a frame's gain.
void limit_slopes(std::vector<float>& gain, double fall_frames, double rise_frames)
{
    for (size_t i = gain.size(); i-- > 1;)
        gain[i - 1] = std::min(gain[i - 1], float(gain[i] + 1 / fall_frames));
    for (size_t i = 1; i < gain.size(); ++i)
        gain[i] = std::min(gain[i], float(gain[i - 1] + 1 / rise_frames));
}

size_t frame_at(double t, size_t frames) { return std::min(frames, size_t(std::max(0.0, std::ceil(t * sample_rate)))); }

std::vector<float> limited(const std::vector<float>& pcm, double gain)
{
    const double ceiling = std::pow(10.0, ceiling_dbfs / 20);
    std::vector<float> reduction(pcm.size() / 2);
    for (size_t i = 0; i < reduction.size(); ++i) {
        const double peak = gain * std::max(std::abs(pcm[2 * i]), std::abs(pcm[2 * i + 1]));
        reduction[i] = float(peak > ceiling ? ceiling / peak : 1.0);
    }
    limit_slopes(reduction, limiter_attack_s * sample_rate, limiter_release_s * sample_rate);
    std::vector<float> out(pcm.size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = float(std::clamp(pcm[i] * gain * reduction[i / 2], -ceiling, ceiling));
    return out;
}

} // namespace

std::vector<float> picture_gain(const Cues& cues, size_t frames)
{
    std::vector<float> gain(frames, 1.0f);
    for (const Fade& f : cues.fades)
        for (size_t i = frame_at(f.first, frames); i < frame_at(f.last, frames); ++i)
            gain[i] = std::min(gain[i], float(std::pow(1 - std::abs(double(i) / sample_rate - f.origin) / f.duration, 2)));
    for (const Span& b : cues.blacks)
        std::fill(gain.begin() + long(frame_at(b.start, frames)), gain.begin() + long(frame_at(b.end, frames)), 0.0f);
    if (!gain.empty())
        gain[0] = 0; // the loop starts from silence
    limit_slopes(gain, cut_slope_s * sample_rate, cut_slope_s * sample_rate);
    return gain;
}

void follow_picture(std::vector<float>& pcm, const Cues& cues)
{
    const std::vector<float> gain = picture_gain(cues, pcm.size() / 2);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] *= gain[i / 2];
}

double integrated_loudness(const std::vector<float>& pcm)
{
    ebur128_state* state = ebur128_init(2, sample_rate, EBUR128_MODE_I);
    ebur128_add_frames_float(state, pcm.data(), pcm.size() / 2);
    double lufs = -HUGE_VAL;
    ebur128_loudness_global(state, &lufs);
    ebur128_destroy(&state);
    return lufs;
}

void master(std::vector<float>& pcm)
{
    const double loudness = integrated_loudness(pcm);
    if (!std::isfinite(loudness))
        return; // silence stays silence
    // The limiter takes a little loudness off the peaks: measured again and made up.
    double gain_db = target_lufs - loudness;
    for (int pass = 0; pass < 2; ++pass)
        gain_db += target_lufs - integrated_loudness(limited(pcm, std::pow(10.0, gain_db / 20)));
    pcm = limited(pcm, std::pow(10.0, gain_db / 20));
}
