// generate-content: paints the show's default pictures and builds its meshes, and
// writes the three resources the show embeds:
//   textures.bin  the texture archive (resource 888)
//   meshes.bin    the mesh archive (resource 777)
//   loading.bmp   the loading picture (resource 999)
// The output is the same bytes on every run.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/show_names.h"
#include "meshes.h"
#include "text.h"
#include "textures.h"

namespace {

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "generate-content: cannot write %s\n", temporary.c_str());
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "generate-content: cannot rename %s to %s\n", temporary.c_str(), path.c_str());
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: generate-content FONT_DIR OUT_DIR\n");
        return 2;
    }
    const std::string out_dir = argv[2];
    if (!open_fonts(argv[1]))
        return 1;
    const auto start = std::chrono::steady_clock::now();

    std::vector<archive_format::Entry> textures;
    for (const show_names::Picture& row : show_names::texture_archive()) {
        const archive_format::Image image = to_image(make_texture(row.name, row.side));
        textures.push_back({row.name, 1, archive_format::write_bmp(image)});
    }
    std::vector<archive_format::Entry> meshes;
    for (const NamedMesh& m : make_meshes())
        meshes.push_back({m.name, 1, archive_format::write_mesh(m.mesh)});
    const std::vector<uint8_t> loading = archive_format::write_bmp(to_image(make_loading_picture()));

    if (!write_file(out_dir + "/textures.bin", archive_format::write_archive(textures)) ||
        !write_file(out_dir + "/meshes.bin", archive_format::write_archive(meshes)) ||
        !write_file(out_dir + "/loading.bmp", loading))
        return 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("generate-content: 150 pictures, 21 meshes and the loading picture in %.1f s\n", seconds);
    return 0;
}
