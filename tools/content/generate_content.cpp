// halvekin-generate-content: paints the show's default pictures and builds its meshes, and
// writes the three resources the show embeds:
//   textures.bin  the texture archive (resource 888)
//   meshes.bin    the mesh archive (resource 777)
//   loading.bmp   the loading picture (resource 999)
// The output is the same bytes on every run.
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_format.h"
#include "archive/show_names.h"
#include "command_line.h"
#include "meshes.h"
#include "output_file.h"
#include "text.h"
#include "textures.h"

namespace {

const command_line::Program program{"halvekin-generate-content", "FONT_DIR OUT_DIR",
                                    "paint the show's default pictures and build its meshes into OUT_DIR",
                                    {}, 2, 2,
                                    "FONT_DIR holds the fonts in folders of their own, as Debian installs\n"
                                    "them in /usr/share/fonts/truetype (packages fonts-dejavu-core and\n"
                                    "fonts-play). Writes textures.bin, meshes.bin and loading.bmp, the same\n"
                                    "bytes on every run.\n"};

int run(int argc, char** argv)
{
    // A set exit status ends the run before any painting, and that status is returned unchanged.
    const command_line::Parsed parsed = command_line::parse(program, argc, argv);
    if (parsed.exit_status)
        return *parsed.exit_status;
    const std::string font_dir = parsed.operands[0];
    const std::string out_dir = parsed.operands[1];
    // Fonts must open before any picture is painted; if they don't, the run ends with nothing
    // written.
    if (!open_fonts(font_dir))
        return command_line::failure_status;
    // Timing starts after the fonts are open, so the printed seconds cover painting, mesh building
    // and writing.
    const auto start = std::chrono::steady_clock::now();

    std::vector<archive_format::Entry> textures;
    // Each texture is painted at the side its row lists, turned into an image and stored as BMP
    // bytes, in the order show_names::texture_archive() gives; every entry gets the same 1.
    for (const show_names::Picture& row : show_names::texture_archive()) {
        const archive_format::Image image = to_image(make_texture(row.name, row.side));
        textures.push_back({row.name, 1, archive_format::write_bmp(image)});
    }
    std::vector<archive_format::Entry> meshes;
    // Meshes are archived in the order make_meshes returns them.
    for (const NamedMesh& m : make_meshes())
        meshes.push_back({m.name, 1, archive_format::write_mesh(m.mesh)});
    const std::vector<uint8_t> loading = archive_format::write_bmp(to_image(make_loading_picture()));

    // All three byte buffers exist before any file is written; they are then written in this
    // order.
    const std::pair<std::string, std::vector<uint8_t>> outputs[] = {
        {"textures.bin", archive_format::write_archive(textures)},
        {"meshes.bin", archive_format::write_archive(meshes)},
        {"loading.bmp", loading},
    };
    // The first write that fails ends the run through command_line::failure, and any file already
    // written stays in OUT_DIR.
    for (const auto& [name, bytes] : outputs)
        if (auto e = write_whole_output(out_dir + "/" + name, bytes))
            return command_line::failure(program, *e);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The picture and mesh counts here are fixed text, not counted from the loops above.
    std::printf("halvekin-generate-content: 150 pictures, 21 meshes and the loading picture in %.1f s\n", seconds);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return command_line::guarded_main(program, run, argc, argv);
}
