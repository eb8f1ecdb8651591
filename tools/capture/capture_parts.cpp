/*
 * Writes and reads the text manifests that describe each part of a split capture, and does the
 * frame arithmetic that gives each part its share. The fields table drives both directions:
 * manifest_text writes each setting as "key value" in table order, manifest_body reads each back
 * with its read function, and settings_difference compares two settings by their written text.
 * Staging writes a manifest into an output and removes any manifest of an earlier run at its final
 * path; committing comes after the part's video is done, and removes that video if the commit
 * fails.
 */
#include "capture/capture_parts.h"

#include "output_file.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string_view>

namespace {

// The exact first line of every manifest; parse_manifest refuses any text whose first line
// differs.
constexpr const char* manifest_format = "halvekin-capture part 1";

// text as a whole number within [low, high], all of it.
std::optional<uint64_t> whole_number(const std::string& text, uint64_t low, uint64_t high)
{
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    // All of text must be the number: "12a" stops at 'a', so at is not end, and "-1" or "+1"
    // fails, since from_chars takes no sign for an unsigned type.
    if (text.empty() || ec != std::errc() || at != end || value < low || value > high)
        return std::nullopt;
    return value;
}

// field is written only when the text passes, so a refused value leaves it as it was.
template <typename T>
bool set_number(T& field, const std::string& text, uint64_t low, uint64_t high)
{
    const auto value = whole_number(text, low, high);
    if (value)
        field = T(*value);
    return value.has_value();
}

// A setting of the whole capture: its manifest key (the capture option of the same
// name), its value as text, and how it is read back.
struct Field {
    const char* key;
    // This text is also what settings_difference compares, so two settings differ exactly where
    // their manifest lines would.
    std::string (*text)(const PartSettings&);
    bool (*read)(PartSettings&, const std::string&);
};

// Bounds as wide as the manifest's own numbers, and the capture's own for the
// picture: --scale 1 ... 4, --size 2 ... 8192 a side.
constexpr uint64_t most = UINT32_MAX;
constexpr uint64_t most_scale = 4, least_side = 2, most_side = 8192;

// "drawn", or WxH as --size takes it.
bool is_size(const std::string& text)
{
    // For "640x480" both sides are read within 2 ... 8192; "0x480" fails, and "640x480x2" fails
    // because "480x2" is not all one number.
    const size_t x = text.find('x');
    return text == "drawn" || (x != std::string::npos && whole_number(text.substr(0, x), least_side, most_side) &&
                               whole_number(text.substr(x + 1), least_side, most_side));
}

// The table's order is the order of the manifest's setting lines and the order in which
// settings_difference finds the first difference. A bad lossless value still sets the field but
// returns false, so the manifest is refused.
constexpr Field fields[] = {
    {"version", [](const PartSettings& s) { return s.version; },
     [](PartSettings& s, const std::string& v) { s.version = v; return !v.empty(); }},
    {"from", [](const PartSettings& s) { return std::to_string(s.stretch.from); },
     [](PartSettings& s, const std::string& v) { return set_number(s.stretch.from, v, 0, most); }},
    {"to", [](const PartSettings& s) { return std::to_string(s.stretch.to); },
     [](PartSettings& s, const std::string& v) { return set_number(s.stretch.to, v, 0, most); }},
    {"fps", [](const PartSettings& s) { return std::to_string(s.stretch.fps); },
     [](PartSettings& s, const std::string& v) { return set_number(s.stretch.fps, v, 1, 1000); }},
    {"scale", [](const PartSettings& s) { return std::to_string(s.scale); },
     [](PartSettings& s, const std::string& v) { return set_number(s.scale, v, 1, most_scale); }},
    {"size", [](const PartSettings& s) { return s.size; },
     [](PartSettings& s, const std::string& v) { s.size = v; return is_size(v); }},
    {"crf", [](const PartSettings& s) { return std::to_string(s.crf); },
     [](PartSettings& s, const std::string& v) { return set_number(s.crf, v, 0, 51); }},
    {"preset", [](const PartSettings& s) { return s.preset; },
     [](PartSettings& s, const std::string& v) { s.preset = v; return !v.empty(); }},
    {"lossless", [](const PartSettings& s) { return std::string(s.lossless ? "yes" : "no"); },
     [](PartSettings& s, const std::string& v) { s.lossless = v == "yes"; return v == "yes" || v == "no"; }},
};

// The manifest's lines as key -> value; nothing when a line is not "key value" or
// a key comes twice.
std::optional<std::map<std::string, std::string>> manifest_lines(std::istringstream& in, std::string& error)
{
    std::map<std::string, std::string> values;
    std::string line;
    // Numbering starts at 2 because parse_manifest has already taken the format line.
    for (int number = 2; std::getline(in, line); ++number) {
        const size_t space = line.find(' ');
        // A space at 0 would give an empty key; emplace's second is false when the key is already
        // there. Only the first space splits, so a value may hold spaces.
        if (space == std::string::npos || space == 0 ||
            !values.emplace(line.substr(0, space), line.substr(space + 1)).second) {
            error = "line " + std::to_string(number) + " is not a setting given once";
            return std::nullopt;
        }
    }
    return values;
}

} // namespace

uint64_t frame_count(const Stretch& s)
{
    // A stretch whose to is not past from holds no frames rather than wrapping around.
    const uint64_t span = s.to > s.from ? s.to - s.from : 0;
    // Rounds up, so every frame whose time falls before to is counted: 0 ... 1001 ms at 30 fps
    // gives (30030 + 999) / 1000 = 31 frames, the last at 1000 ms.
    return (span * uint64_t(s.fps) + 999) / 1000;
}

uint32_t frame_time(const Stretch& s, uint64_t j)
{
    // Integer division truncates: at 30 fps frame 1 is at from + 33 ms and frame 2 at from + 66
    // ms.
    return uint32_t(s.from + j * 1000 / uint64_t(s.fps));
}

std::vector<uint32_t> frame_times(const Stretch& s, FrameRange range)
{
    std::vector<uint32_t> times;
    times.reserve(range.count);
    for (uint64_t j = range.first; j < range.first + range.count; ++j)
        times.push_back(frame_time(s, j));
    return times;
}

std::optional<PartIndex> parse_part(const std::string& text)
{
    const size_t slash = text.find('/');
    // parse_part takes "K/N" with K below N and N at least 1: "3/8" passes, "8/8" and "3/0" do
    // not.
    if (slash == std::string::npos)
        return std::nullopt;
    const auto k = whole_number(text.substr(0, slash), 0, most);
    const auto n = whole_number(text.substr(slash + 1), 1, most);
    if (!k || !n || *k >= *n)
        return std::nullopt;
    return PartIndex{*k, *n};
}

FrameRange part_frames(uint64_t frames, PartIndex p)
{
    // Each part ends where the next begins, so the parts cover every frame once: 10 frames in 3
    // parts give 0 ... 2, 3 ... 5 and 6 ... 9, counts 3, 3 and 4.
    const uint64_t first = p.k * frames / p.n, end = (p.k + 1) * frames / p.n;
    return {first, end - first};
}

std::string part_name(PartIndex p)
{
    // k is below n, so it has no more digits than n and is padded to n's width: part 3 of 12 is
    // "part-03-of-12", so names sort in part order.
    const std::string n = std::to_string(p.n), k = std::to_string(p.k);
    return "part-" + std::string(n.size() - k.size(), '0') + k + "-of-" + n;
}

std::string manifest_text(const PartManifest& m)
{
    std::string text = std::string(manifest_format) + "\n";
    for (const Field& f : fields)
        text += std::string(f.key) + " " + f.text(m.settings) + "\n";
    text += "part " + std::to_string(m.part.k) + "/" + std::to_string(m.part.n) + "\n";
    text += "first_frame " + std::to_string(m.frames.first) + "\n";
    text += "frames " + std::to_string(m.frames.count) + "\n";
    text += "video " + m.video + "\n";
    return text;
}

namespace {

// The manifest's lines after the first, or nothing with what is wrong in error.
std::optional<PartManifest> manifest_body(std::istringstream& in, std::string& error)
{
    const auto values = manifest_lines(in, error);
    if (!values)
        return std::nullopt;
    PartManifest m;
    // A missing key leaves its name in error, so the caller only has to return.
    auto value = [&](const std::string& key) -> const std::string* {
        const auto at = values->find(key);
        if (at == values->end())
            error = "no " + key;
        return at == values->end() ? nullptr : &at->second;
    };
    for (const Field& f : fields) {
        const std::string* v = value(f.key);
        if (!v)
            return std::nullopt;
        if (!f.read(m.settings, *v)) {
            error = std::string("bad ") + f.key + " '" + *v + "'";
            return std::nullopt;
        }
    }
    const std::string *part = value("part"), *first_frame = value("first_frame"), *frames = value("frames"),
                      *video = value("video");
    if (!part || !first_frame || !frames || !video)
        return std::nullopt;
    const auto index = parse_part(*part);
    const auto first_index = whole_number(*first_frame, 0, most), count = whole_number(*frames, 1, most);
    // Four keys follow the settings, so any key beyond those is refused. A video name without a
    // slash names a file in the manifest's own directory.
    if (!index || !first_index || !count || video->empty() || video->find('/') != std::string::npos ||
        values->size() != std::size(fields) + 4) {
        error = "bad part, frames or video, or a setting of another kind";
        return std::nullopt;
    }
    m.part = *index;
    m.frames = {*first_index, *count};
    m.video = *video;
    return m;
}

} // namespace

std::optional<PartManifest> parse_manifest(const std::string& text, std::string& error)
{
    std::istringstream in(text);
    std::string first;
    if (!std::getline(in, first) || first != manifest_format) {
        error = "not a halvekin-capture part manifest";
        return std::nullopt;
    }
    auto m = manifest_body(in, error);
    if (!m)
        error = "a damaged part manifest: " + error;
    return m;
}

std::optional<std::string> settings_difference(const PartSettings& a, const PartSettings& b)
{
    for (const Field& f : fields)
        if (f.text(a) != f.text(b))
            return std::string(f.key == std::string_view("version") ? "" : "--") + f.key + " " + f.text(a) +
                   " against " + f.text(b);
    return std::nullopt;
}

std::string settings_summary(const PartSettings& s)
{
    std::string text = std::to_string(s.stretch.from) + " ... " + std::to_string(s.stretch.to) + " ms at " +
                       std::to_string(s.stretch.fps) + " fps, scale " + std::to_string(s.scale);
    if (s.size != "drawn")
        text += ", size " + s.size;
    return text + (s.lossless ? ", FFV1" : ", x264 crf " + std::to_string(s.crf) + " " + s.preset);
}

std::optional<std::string> stage_part_manifest(const std::string& dir, const PartSettings& s, PartIndex p,
                                               OutputFile& out)
{
    namespace fs = std::filesystem;
    // The manifest is built from the settings and the index alone, as join's check_parts
    // recomputes each part's share.
    const PartManifest m{s, p, part_frames(frame_count(s.stretch), p), part_name(p) + part_video_extension};
    const std::string text = manifest_text(m), path = (fs::path(dir) / (part_name(p) + manifest_extension)).string();
    if (auto e = open_output(path, out, OutputTarget::regular_file))
        return e;
    if (auto e = write_output(out, text.data(), text.size()))
        return e;
    if (auto e = close_output(out))
        return e;
    std::error_code ec;
    // remove returns false without an error when no file was there. With the old manifest gone, a
    // join before the commit finds this part's video without a manifest and refuses it as
    // unfinished.
    if (!fs::remove(path, ec) && ec) {
        abandon_output(out);
        return "cannot remove " + path + " of an earlier run: " + ec.message();
    }
    return std::nullopt;
}

std::optional<std::string> commit_part_manifest(const std::string& dir, const PartSettings& s, PartIndex p,
                                                OutputFile& out)
{
    namespace fs = std::filesystem;
    const uint64_t frames = frame_count(s.stretch);
    // The manifest is rebuilt only for the video's name and the frame range to print.
    const PartManifest m{s, p, part_frames(frames, p), part_name(p) + part_video_extension};
    if (auto error = commit_output(out)) {
        std::error_code ec;
        // On a failed commit the video goes too, so no video is left that a join would refuse for
        // lacking its manifest.
        fs::remove(fs::path(dir) / m.video, ec);
        return error;
    }
    std::printf("part %llu of %llu: frames %llu ... %llu of %llu\n", (unsigned long long)p.k, (unsigned long long)p.n,
                (unsigned long long)m.frames.first, (unsigned long long)(m.frames.first + m.frames.count - 1),
                (unsigned long long)frames);
    return std::nullopt;
}
