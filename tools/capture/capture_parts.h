// A stretch split into parts that tile it exactly, for rendering on several
// machines: frame j of the whole is drawn at from + floor(j * 1000 / fps), and part
// K of N draws frames floor(K * F / N) ... floor((K + 1) * F / N) - 1 of its F
// frames, so any N puts every frame in exactly one part, wherever the boundaries
// fall between milliseconds. Each part leaves a silent Matroska video and, once
// that is in place, a manifest: the settings of the whole, the version, and which
// frames the part holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "output_file.h"

struct Stretch {
    uint32_t from = 0, to = 0; // show milliseconds, to not included
    int fps = 60;
};

// The number of frames of the stretch: ceil((to - from) * fps / 1000).
uint64_t frame_count(const Stretch& s);
// The show time of frame j of the stretch.
uint32_t frame_time(const Stretch& s, uint64_t j);

struct FrameRange {
    uint64_t first = 0, count = 0; // frame indices of the whole stretch
};

// The show times of the frames in range, in order.
std::vector<uint32_t> frame_times(const Stretch& s, FrameRange range);

struct PartIndex {
    uint64_t k = 0, n = 1; // 0 <= k < n
    bool operator==(const PartIndex&) const = default;
};

// "K/N" with 0 <= K < N, or nothing.
std::optional<PartIndex> parse_part(const std::string& text);
// The frames part p of a stretch of frames frames draws; p.n <= frames.
FrameRange part_frames(uint64_t frames, PartIndex p);
// The file name of the part without its extension: "part-03-of-12", K written with
// as many digits as N, so that names sort in order.
std::string part_name(PartIndex p);
constexpr const char* part_video_extension = ".mkv";
constexpr const char* manifest_extension = ".manifest";

// What describes the whole capture: every part of one join must agree on all of it.
struct PartSettings {
    std::string version;
    Stretch stretch;
    int scale = 1;
    std::string size = "drawn"; // WxH, or "drawn" for the frames as drawn
    int crf = 18;
    std::string preset = "veryfast";
    bool lossless = false;
};

struct PartManifest {
    PartSettings settings;
    PartIndex part;
    FrameRange frames;
    std::string video; // the video's file name, beside the manifest
};

// The manifest as text: one "key value" line each, after a first line that names
// the format.
std::string manifest_text(const PartManifest& m);
// The manifest in text, or nothing with the reason in error.
std::optional<PartManifest> parse_manifest(const std::string& text, std::string& error);
// The first setting in which a and b differ, as "--fps 25 against 30"
// (a's value first), or nothing.
std::optional<std::string> settings_difference(const PartSettings& a, const PartSettings& b);
// A one-line description of the settings for messages: "1000 ... 2000 ms at 30 fps,
// scale 1, FFV1".
std::string settings_summary(const PartSettings& s);

// A part's earlier video and manifest stay until the new pair is complete: the
// new manifest is written under a temporary name once the video is complete
// (stage_part_manifest, which then removes the earlier manifest, so that it never
// describes the new video), the video is put in place, and then the manifest
// (commit_part_manifest). Interrupted between, the video has no manifest: a join
// takes it for unfinished. Each returns the error line, or nothing.
std::optional<std::string> stage_part_manifest(const std::string& dir, const PartSettings& s, PartIndex p,
                                               OutputFile& out);
// Puts part p's staged manifest in place beside its video and says which frames it
// holds; removes the video when the manifest cannot be put in place, leaving no
// part that looks finished and is not.
std::optional<std::string> commit_part_manifest(const std::string& dir, const PartSettings& s, PartIndex p,
                                                OutputFile& out);
