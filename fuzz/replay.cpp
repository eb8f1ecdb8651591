// Runs a fuzzing target's entry point once on every file of the directories named:
//   replay SEEDS [REPRODUCERS]
// Every seed must lie in the target's domain (the entry point does not return -1),
// since a seed the target turns away tests nothing; reproducers of crashes found so
// far need only pass. A failing input aborts with its name printed last.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_support.h"

namespace fs = std::filesystem;

namespace {

// The files of directory, in name order; none when it is not a directory.
std::vector<fs::path> files_in(const char* directory)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(directory, error))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The entry point's result on the file's bytes.
int replay_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::fprintf(stderr, "%s\n", path.c_str());
    return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: replay SEEDS [REPRODUCERS]\n");
        return 2;
    }
    const std::vector<fs::path> seeds = files_in(argv[1]);
    if (seeds.empty()) {
        std::fprintf(stderr, "replay: no seeds in %s\n", argv[1]);
        return 1;
    }
    for (const fs::path& seed : seeds)
        if (replay_file(seed) != 0) {
            std::fprintf(stderr, "replay: the target turns away its seed %s\n", seed.c_str());
            return 1;
        }
    const std::vector<fs::path> reproducers = argc == 3 ? files_in(argv[2]) : std::vector<fs::path>{};
    for (const fs::path& reproducer : reproducers)
        replay_file(reproducer);
    std::printf("%zu seeds and %zu reproducers passed\n", seeds.size(), reproducers.size());
    return 0;
}
