// What the show expects of its resources beyond the formats: the names of the
// texture archive in storage order, the mesh names in order, and the sides that
// the show's arithmetic relies on.
#pragma once

#include <string>
#include <vector>

namespace show_names {

struct Picture {
    const char* name;
    int side; // pixels; the content generator paints this size
};

const std::vector<Picture>& texture_archive();
const std::vector<std::string>& mesh_archive();
// Side a picture must have for the show (0: any square side the format allows).
int required_side(const std::string& name);

} // namespace show_names
