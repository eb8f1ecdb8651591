// The meshes of the mesh archive, built for what their names say, with exactly the
// face, vertex and group counts the show's mesh table fixes.
#pragma once

#include <string>
#include <vector>

#include "archive/archive_format.h"

struct NamedMesh {
    std::string name;
    archive_format::Mesh mesh;
};

// All 21 meshes in archive order.
std::vector<NamedMesh> make_meshes();
