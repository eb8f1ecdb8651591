// halvekin-compose-music: plays the show's own score (score.cpp), laid on its timeline, with
// General MIDI instruments through FluidSynth (instruments.cpp), lays it on the
// picture's fades and blacks and masters it (mix.cpp), and encodes it as "music.mp3"
// (44.1 kHz stereo, 192 kbit/s) with libmp3lame. Deterministic: no clock, no
// noise, one thread; the same bytes each run.
#include <lame/lame.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "command_line.h"
#include "instruments.h"
#include "mix.h"
#include "output_file.h"
#include "score.h"

namespace {

// Both the default and the upper bound of --seconds.
constexpr double length_s = 400.0;

bool encode(const std::vector<float>& pcm, const std::string& path)
{
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, sample_rate);
    lame_set_out_samplerate(lame, sample_rate);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 192);
    lame_set_mode(lame, JOINT_STEREO);
    lame_set_quality(lame, 5);
    // The tag is written as a placeholder first frame here and filled in once all audio is
    // encoded.
    lame_set_bWriteVbrTag(lame, 1); // the header frame carries the gapless length
    if (lame_init_params(lame) < 0) {
        std::fprintf(stderr, "halvekin-compose-music: libmp3lame refuses the settings\n");
        return false;
    }
    // The samples are interleaved stereo, so two floats make one frame.
    const size_t frames = pcm.size() / 2;
    std::vector<short> samples(pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i)
        samples[i] = short(std::lround(std::clamp(double(pcm[i]), -1.0, 1.0) * 32767));
    std::vector<unsigned char> mp3;
    // A 1 MiB output buffer reused for every block, the flush and the tag frame.
    std::vector<unsigned char> chunk(1 << 20);
    constexpr size_t block = 8192;
    // Feeds the encoder 8192 frames at a time, the last block shorter: 20000 frames go as 8192,
    // 8192 and 3616.
    for (size_t at = 0; at < frames; at += block) {
        const int count = int(std::min(block, frames - at));
        // count is frames per channel; the block starts at short 2 × at in the interleaved array.
        const int n = lame_encode_buffer_interleaved(lame, &samples[2 * at], count, chunk.data(), int(chunk.size()));
        if (n < 0)
            return false;
        mp3.insert(mp3.end(), chunk.begin(), chunk.begin() + n);
    }
    const int n = lame_encode_flush(lame, chunk.data(), int(chunk.size()));
    // A negative flush result adds nothing.
    mp3.insert(mp3.end(), chunk.begin(), chunk.begin() + std::max(0, n));
    const size_t tag = lame_get_lametag_frame(lame, chunk.data(), chunk.size());
    // Overwrites the placeholder first frame with the finished tag frame, only when it fits inside
    // the encoded bytes.
    if (tag > 0 && tag <= mp3.size())
        std::copy_n(chunk.begin(), tag, mp3.begin());
    lame_close(lame);

    if (auto e = write_whole_output(path, mp3)) {
        std::fprintf(stderr, "halvekin-compose-music: %s\n", e->c_str());
        return false;
    }
    return true;
}

constexpr command_line::Option options[] = {
    {"seconds", "N", "render only the first N seconds, 1 to 400 (default 400): a quick check of the synthesiser"},
    {"soundfont", "FILE", "the General MIDI SoundFont to play the score with (default "
                          "/usr/share/sounds/sf2/FluidR3_GM.sf2, from fluid-soundfont-gm)"},
    {"scene-changes", nullptr, "print the seconds of the show's scene changes, where bars begin, one a line, and "
                               "compose nothing (no OUT.mp3)"},
};

const command_line::Program program = {
    "halvekin-compose-music", "OUT.mp3",
    "Renders the show's own 400 s soundtrack and encodes it as an MP3 (44.1 kHz stereo, 192 kbit/s).",
    options, 0, 1,
    "The output is the same bytes on every run. OUT.mp3 may be - for the standard output.\n"};

int compose(int argc, char** argv)
{
    const command_line::Parsed parsed = command_line::parse(program, argc, argv);
    if (parsed.exit_status)
        return *parsed.exit_status;
    // Accepts 1 to 400 and defaults to 400; an unusable value yields no number and ends with the
    // usage status.
    const auto seconds_given = command_line::integer_option(program, parsed, "seconds", 1, long(length_s), long(length_s));
    if (!seconds_given)
        return command_line::usage_status;
    // Handled before the operand check, so this mode needs no OUT.mp3 and renders nothing.
    if (parsed.has("scene-changes")) {
        std::string lines;
        for (double t : timeline_cues().scene_changes)
            lines += std::to_string(t) + "\n";
        command_line::put_standard_output(lines);
        return 0;
    }
    if (parsed.operands.empty())
        return command_line::usage_error(program, "missing operand: OUT.mp3");
    const double seconds = double(*seconds_given);
    const std::string out = parsed.operands[0];
    // The output is probed before any rendering, so a bad path fails at once.
    if (auto e = probe_output(out))
        return command_line::failure(program, *e);
    std::fprintf(stderr, "halvekin-compose-music: rendering %.0f s of music into %s\n", seconds, out.c_str());
    // The clock feeds only the progress message on stderr, never the samples or the encoded bytes.
    const auto start = std::chrono::steady_clock::now();
    const Cues cues = timeline_cues();
    const Score score = compose_score(cues);
    // Renders only the requested seconds; without --soundfont it plays default_soundfont.
    Rendered played = play_score(score, seconds, parsed.value("soundfont", default_soundfont));
    if (played.error)
        return command_line::failure(program, *played.error);
    // The picture's fades and blacks are laid on before mastering, in this order.
    follow_picture(played.pcm, cues);
    master(played.pcm);
    const std::vector<float>& pcm = played.pcm;
    const double rendered = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // encode has already printed its reason, so only the status is returned here.
    if (!encode(pcm, out))
        return 1;
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "halvekin-compose-music: %.0f s of music rendered in %.1f s, encoded in %.1f s\n", seconds, rendered,
                total - rendered);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return command_line::guarded_main(program, compose, argc, argv);
}
