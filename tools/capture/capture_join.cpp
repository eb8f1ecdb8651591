#include "capture/capture_join.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "capture/capture_parts.h"
#include "capture/video_output.h"
#include "child_process.h"
#include "host/music_search.h"
#include "output_file.h"

namespace fs = std::filesystem;

namespace {

const std::string interrupted = "interrupted; nothing was written";

struct Part {
    PartManifest manifest;
    fs::path manifest_path, video_path;
};

std::string part_label(PartIndex p)
{
    return "part " + std::to_string(p.k) + " of " + std::to_string(p.n);
}

bool starts_with(const std::string& s, const std::string& head)
{
    return s.rfind(head, 0) == 0;
}

bool ends_with(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A manifest is a few hundred bytes; anything past this is not one.
constexpr off_t most_manifest_bytes = 64 * 1024;

// A manifest's text: a regular file only (a FIFO is not waited on, a device not
// read) and no larger than a manifest can be.
std::optional<std::string> read_manifest_text(const fs::path& path, std::string& text)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    std::optional<std::string> error;
    if (fd < 0 || fstat(fd, &info) != 0)
        error = "cannot read " + path.string() + ": " + std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        error = path.string() + ": not a regular file, so not a part manifest";
    else if (info.st_size > most_manifest_bytes)
        error = path.string() + ": " + std::to_string(info.st_size) + " bytes, more than a part manifest holds";
    text.assign(size_t(most_manifest_bytes) + 1, '\0');
    ssize_t n = 0;
    size_t got = 0;
    while (!error && (n = read(fd, text.data() + got, text.size() - got)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = "cannot read " + path.string() + ": " + std::strerror(errno);
        else
            got += size_t(n);
        if (got == text.size())
            error = path.string() + ": more than a part manifest holds";
    }
    text.resize(got);
    if (fd >= 0)
        close(fd);
    return error;
}

// Every manifest in dir, each holding the part its name says, and the names of the
// parts' videos there.
std::optional<std::string> scan_parts(const fs::path& dir, std::vector<Part>& parts, std::vector<std::string>& videos,
                                      const std::atomic<bool>& stop)
{
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        return "cannot join " + dir.string() + ": not a directory";
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (stop)
            return interrupted;
        const std::string name = it->path().filename().string();
        if (!starts_with(name, "part-"))
            continue;
        if (ends_with(name, part_video_extension))
            videos.push_back(name);
        if (!ends_with(name, manifest_extension))
            continue;
        std::string text, why;
        if (auto e = read_manifest_text(it->path(), text))
            return e;
        const auto m = parse_manifest(text, why);
        if (!m)
            return it->path().string() + ": " + why;
        if (name != part_name(m->part) + manifest_extension || m->video != part_name(m->part) + part_video_extension)
            return it->path().string() + " holds " + part_label(m->part) + " under another name: a copy?";
        parts.push_back({*m, it->path(), dir / m->video});
    }
    if (ec)
        return "cannot read " + dir.string() + ": " + ec.message();
    return std::nullopt;
}

// The parts in dir, in order: one N among them, and every video there with its
// manifest (one without is unfinished, or of another split).
std::optional<std::string> read_parts(const fs::path& dir, std::vector<Part>& parts, const std::atomic<bool>& stop)
{
    std::vector<std::string> videos;
    if (auto e = scan_parts(dir, parts, videos, stop))
        return e;
    if (parts.empty())
        return "no part manifests (part-K-of-N.manifest) in " + dir.string();
    std::sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) {
        return std::pair(a.manifest.part.n, a.manifest.part.k) < std::pair(b.manifest.part.n, b.manifest.part.k);
    });
    const uint64_t n = parts.front().manifest.part.n;
    for (const Part& p : parts)
        if (p.manifest.part.n != n)
            return "parts of a split into " + std::to_string(n) + " and into " + std::to_string(p.manifest.part.n) +
                   " in " + dir.string() + ": join one split at a time";
    for (const std::string& video : videos)
        if (std::none_of(parts.begin(), parts.end(), [&](const Part& p) { return p.manifest.video == video; }))
            return (dir / video).string() + " has no manifest: an unfinished part, or one of another split";
    return std::nullopt;
}

// Each part of 0 ... N-1 present, of the same capture and version, holding the
// frames its index gives, one after the other up to the stretch's last.
std::optional<std::string> check_parts(const std::vector<Part>& parts, const Container& c)
{
    const PartSettings& settings = parts.front().manifest.settings;
    const uint64_t n = parts.front().manifest.part.n, frames = frame_count(settings.stretch);
    for (const Part& p : parts)
        if (auto d = settings_difference(p.manifest.settings, settings))
            return part_label(p.manifest.part) + " is of another capture than " +
                   part_label(parts.front().manifest.part) + ": " + *d;
    if (settings.lossless && c.lossless_h264)
        return "the parts are lossless FFV1, which " + std::string(c.extension) + " does not hold: join into FILE.mkv";
    uint64_t next = 0; // the first frame the next part must hold
    for (uint64_t k = 0; k < n; ++k) {
        if (k >= parts.size() || parts[k].manifest.part.k != k)
            return part_label({k, n}) + " is missing: no " + part_name({k, n}) + manifest_extension;
        const FrameRange held = parts[k].manifest.frames, due = part_frames(frames, {k, n});
        if (held.first != next)
            return part_label({k, n}) + " starts at frame " + std::to_string(held.first) + ", not at " +
                   std::to_string(next) + " after the part before it";
        if (held.count != due.count)
            return part_label({k, n}) + " holds " + std::to_string(held.count) + " frames, not the " +
                   std::to_string(due.count) + " of its share";
        next += held.count;
    }
    if (next != frames)
        return "the parts hold " + std::to_string(next) + " frames, not the stretch's " + std::to_string(frames);
    return std::nullopt;
}

// What ffprobe says of a part's video: each key's first value, and how many times
// each key came (a packet's keys once a packet).
struct Probed {
    std::map<std::string, std::string> first;
    std::map<std::string, size_t> count;
    std::string operator[](const std::string& key) const
    {
        const auto at = first.find(key);
        return at == first.end() ? "" : at->second;
    }
};

// The video's one probe: every packet's flags (their count is the frame count,
// without decoding a frame), the stream's parameters and the file's stream count.
std::optional<Probed> probe_video(const fs::path& video, std::string& why, const std::atomic<bool>& stop)
{
    std::string output;
    const auto status = run_child({"ffprobe", "-v", "error", "-show_data_hash", "MD5", "-select_streams", "v",
                                   "-show_entries",
                                   "packet=flags:stream=codec_type,codec_name,profile,width,height,pix_fmt,"
                                   "r_frame_rate,extradata_hash:format=nb_streams",
                                   "-of", "default=noprint_wrappers=1", ffmpeg_file(video.string())},
                                  output, why, true, &stop);
    if (!status)
        return std::nullopt;
    Probed probed;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos) {
            probed.first.emplace(line.substr(0, eq), line.substr(eq + 1));
            ++probed.count[line.substr(0, eq)];
        }
    if (*status != 0 || probed.first.empty()) {
        why = "ffprobe cannot read it";
        return std::nullopt;
    }
    return probed;
}

// What must be the same in every part for their streams to be copied one after the
// other: the stream's codec, picture and headers (x264's parameter sets, FFV1's
// configuration).
constexpr const char* stream_entries[] = {"codec_name", "profile", "width", "height", "pix_fmt", "r_frame_rate",
                                          "extradata_hash"};

// Each part's video a file of its own: no two parts one file (through a link, or
// two names of one file), which would put its frames in twice.
std::optional<std::string> check_files(const std::vector<Part>& parts)
{
    std::vector<struct stat> files;
    for (const Part& p : parts) {
        const std::string label = part_label(p.manifest.part) + " (" + p.video_path.string() + ")";
        struct stat info {};
        if (stat(p.video_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return label + ": the video is missing";
        for (size_t k = 0; k < files.size(); ++k)
            if (files[k].st_dev == info.st_dev && files[k].st_ino == info.st_ino)
                return label + ": the same file as the video of " + part_label(parts[k].manifest.part);
        files.push_back(info);
    }
    return std::nullopt;
}

// The picture a part's settings give: --size, or the drawn frame at --scale.
std::pair<std::string, std::string> picture_size(const PartSettings& s)
{
    if (s.size != "drawn")
        return {s.size.substr(0, s.size.find('x')), s.size.substr(s.size.find('x') + 1)};
    return {std::to_string(800 * s.scale), std::to_string(600 * s.scale)};
}

// Each part's video alone in its file, of the codec and size its settings give,
// holding the frames its manifest says from a keyframe on, with the first part's
// stream.
std::optional<std::string> check_streams(const std::vector<Part>& parts, const std::atomic<bool>& stop)
{
    std::optional<Probed> first;
    for (const Part& p : parts) {
        const std::string label = part_label(p.manifest.part) + " (" + p.video_path.string() + ")";
        std::string why;
        const auto probed = probe_video(p.video_path, why, stop);
        if (stop)
            return interrupted;
        if (!probed)
            return label + ": " + why;
        const Probed& v = *probed;
        const std::string codec = p.manifest.settings.lossless ? "ffv1" : "h264";
        const std::string frames = std::to_string(v.count.count("flags") ? v.count.at("flags") : 0);
        if (v["nb_streams"] != "1" || v["codec_type"] != "video" || v["codec_name"] != codec)
            return label + ": not one " + codec + " video stream alone";
        if (frames != std::to_string(p.manifest.frames.count))
            return label + ": " + frames + " frames, not the " + std::to_string(p.manifest.frames.count) +
                   " of its manifest";
        if (v["flags"].empty() || v["flags"][0] != 'K')
            return label + ": its first frame is not a keyframe";
        if (!first)
            first = v;
        for (const char* key : stream_entries)
            if (v[key] != (*first)[key])
                return label + ": its " + key + " " + v[key] + " is not the first part's " + (*first)[key];
        const auto [width, height] = picture_size(p.manifest.settings);
        if (v["width"] != width || v["height"] != height)
            return label + ": " + v["width"] + " x " + v["height"] + ", not the " + width + " x " + height +
                   " of its manifest's scale and size";
    }
    return std::nullopt;
}

// A path quoted for a concat list: inside single quotes, a quote closed, escaped
// and opened again.
std::string concat_quoted(const std::string& path)
{
    std::string quoted = "'";
    for (char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The concat demuxer's list: each part's exact length given, so that the parts'
// timestamps follow on without the rounding of each file's own duration adding
// up over the seams.
std::string concat_list(const std::vector<Part>& parts)
{
    std::string list = "ffconcat version 1.0\n";
    for (const Part& p : parts) {
        char duration[64];
        std::snprintf(duration, sizeof duration, "%.6f", double(p.manifest.frames.count) / p.manifest.settings.stretch.fps);
        list += "file " + concat_quoted(ffmpeg_file(fs::absolute(p.video_path).string())) + "\nduration " + duration +
                "\n";
    }
    return list;
}

// Runs ffmpeg with args into out's temporary, list on its standard input, and puts
// it in place; ends ffmpeg on stop.
std::optional<std::string> run_ffmpeg(std::vector<std::string> args, const std::string& list, OutputFile& out,
                                      const std::atomic<bool>& stop)
{
    args.push_back(ffmpeg_file(out.temporary.empty() ? out.path : out.temporary));
    ChildOptions options;
    options.pipe_stdin = true;
    options.stderr_fd = temporary_log();
    ChildProcess child;
    auto error = start_child(args, options, child);
    // The list is read whole when ffmpeg opens it; one that stops early says why.
    if (!error) {
        for (size_t done = 0; done < list.size();) {
            const ssize_t n = write(child.stdin_fd, list.data() + done, list.size() - done);
            if (n < 0 && errno == EINTR && !stop)
                continue;
            if (n <= 0)
                break;
            done += size_t(n);
        }
        close(child.stdin_fd);
        child.stdin_fd = -1;
    }
    std::optional<int> status;
    while (!error && !(status = poll_child(child))) {
        if (stop)
            kill(child.pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!error)
        error = stop ? std::optional<std::string>(interrupted) : ffmpeg_failure(out.path, *status, options.stderr_fd);
    if (options.stderr_fd >= 0)
        close(options.stderr_fd);
    if (!error)
        error = commit_output(out);
    abandon_output(out);
    return error;
}

// Why out cannot be the join's output: it is, or the system resolves it to, one
// of the parts' files or a new file in their directory, where the next join would
// take it for a part or refuse it as one without a manifest.
std::optional<std::string> outside_parts(const std::string& out, const fs::path& dir, const std::vector<Part>& parts)
{
    struct stat file {}, directory {}, parts_dir {};
    const bool exists = stat(out.c_str(), &file) == 0;
    const std::string out_dir = fs::path(out).has_parent_path() ? fs::path(out).parent_path().string() : ".";
    if (stat(dir.c_str(), &parts_dir) == 0 && stat(out_dir.c_str(), &directory) == 0 &&
        directory.st_dev == parts_dir.st_dev && directory.st_ino == parts_dir.st_ino)
        return std::optional<std::string>("it would be in the parts' directory " + dir.string() +
                                          "; join into a file elsewhere");
    for (const Part& p : parts)
        for (const fs::path& path : {p.video_path, p.manifest_path}) {
            struct stat info {};
            if (exists && stat(path.c_str(), &info) == 0 && info.st_dev == file.st_dev && info.st_ino == file.st_ino)
                return "it is " + path.string() + ", of " + part_label(p.manifest.part) + "; join into a file elsewhere";
        }
    return std::nullopt;
}

} // namespace

std::optional<std::string> join_parts(const char* program, const std::string& dir, const std::string& out,
                                      const Container& c, const std::atomic<bool>& stop)
{
    if (auto e = probe_output(out))
        return e;
    for (const char* tool : {"ffmpeg", "ffprobe"})
        if (!on_path(tool))
            return std::string(tool) + " is not installed (Debian package ffmpeg)";
    std::vector<Part> parts;
    if (auto e = read_parts(dir, parts, stop))
        return e;
    if (auto e = check_parts(parts, c))
        return e;
    if (auto e = check_files(parts))
        return e;
    if (auto e = outside_parts(out, dir, parts))
        return "cannot write " + out + ": " + *e;
    if (auto e = check_streams(parts, stop))
        return e;
    const PartSettings& settings = parts.front().manifest.settings;
    const uint64_t frames = frame_count(settings.stretch);
    std::printf("%zu parts in %s: each once, of one capture (%s, version %s), following on from frame 0 to %llu, "
                "their frame counts and streams as their manifests say, each starting on a keyframe\n",
                parts.size(), dir.c_str(), settings_summary(settings).c_str(), settings.version.c_str(),
                (unsigned long long)(frames - 1));
    const std::string music_path = find_music().value_or(music_places().front());
    std::string note, error;
    const auto music = music_seconds(music_path, note, error, stop);
    if (stop)
        return interrupted;
    if (!error.empty())
        return error;
    if (!note.empty())
        std::fprintf(stderr, "%s: %s\n", program, note.c_str());
    // The list of parts on ffmpeg's standard input: no temporary file for it.
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "concat", "-safe", "0",
                                     "-protocol_whitelist", "file,pipe", "-i", "pipe:0"};
    const double seconds = double(frames) / settings.stretch.fps;
    if (music) {
        const auto under = music_arguments(settings.stretch.from, seconds, *music, music_path);
        args.insert(args.end(), under.begin(), under.end());
    }
    args.insert(args.end(), {"-c:v", "copy"});
    if (c.faststart)
        args.insert(args.end(), {"-movflags", "+faststart"});
    args.insert(args.end(), {"-f", c.muxer});
    OutputFile output;
    if (auto e = open_output(out, output))
        return e;
    if (auto e = outside_parts(output.replaced, dir, parts)) {
        abandon_output(output);
        return "cannot write " + out + ": " + *e;
    }
    if (auto e = run_ffmpeg(args, concat_list(parts), output, stop))
        return e;
    std::printf("%s: %llu frames, %.2f s%s, joined from %zu parts\n", out.c_str(), (unsigned long long)frames, seconds,
                music ? ", with music" : "", parts.size());
    return std::nullopt;
}
