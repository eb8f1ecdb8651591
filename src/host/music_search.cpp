/*
 * Builds the ordered list of places for music.mp3, picks the first that is a readable regular
 * file, and opens it looped through the platform layer, with one line on stderr when it cannot.
 * find_music and play_music_as each call music_places, so the list is built twice per play. The
 * program's directory comes from /proc/self/exe.
 */
#include "host/music_search.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/platform.h"

namespace fs = std::filesystem;

std::vector<std::string> music_places()
{
    std::vector<std::string> places = {"music.mp3"};
    std::error_code ec;
    // The error_code overload does not throw: with no /proc, ec is set and the list keeps only the
    // bare name.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        places.push_back((program.parent_path() / "music.mp3").string());
        // lexically_normal folds the "..": /opt/x/bin/halvekin gives
        // /opt/x/share/halvekin/music.mp3.
        places.push_back((program.parent_path() / "../share/halvekin/music.mp3").lexically_normal().string());
        // A tool in a build tree's tools/ finds the tree's music, one level up (the
        // tests, in its tests/, do not: they choose their music themselves).
        const fs::path tree = program.parent_path().parent_path();
        if (program.parent_path().filename() == "tools" && fs::is_regular_file(tree / "CMakeCache.txt", ec))
            places.push_back((tree / "music.mp3").string());
    }
    return places;
}

std::optional<std::string> find_music()
{
    const std::vector<std::string> places = music_places();
    const auto found = std::find_if(places.begin(), places.end(), [](const std::string& path) {
        std::error_code ec;
        // A directory named music.mp3, or a file this process may not read, is passed over.
        return fs::is_regular_file(path, ec) && access(path.c_str(), R_OK) == 0;
    });
    return found == places.end() ? std::nullopt : std::optional(*found);
}

void play_music_as(const char* program)
{
    const std::vector<std::string> places = music_places();
    const std::optional<std::string> found = find_music();
    // With nothing found, the bare name is still tried, so the message names the working
    // directory's file.
    const std::string file_name = found.value_or(places.front());
    const char* why = nullptr;
    if (!platform_music_open(file_name.c_str(), &why)) {
        std::string also;
        // The other places are listed only when nothing was found: places a, b, c give "; nor in b
        // or c", and four give "; nor in b, c or d".
        for (size_t i = 1; !found && i < places.size(); ++i)
            also += (i == 1 ? "; nor in " : i + 1 == places.size() ? " or " : ", ") + places[i];
        std::fprintf(stderr, "%s: playing without music: %s: %s%s\n", program, file_name.c_str(),
                     why ? why : "cannot be played", also.c_str());
        return;
    }
    platform_music_play_looped();
}
