// The tools' readers of the archive container, the BMP subset and the mesh payload,
// on any bytes: no fault, and whatever they accept is what the writers would write.
#include <algorithm>
#include <vector>

#include "archive/archive_format.h"
#include "fuzz_support.h"

using namespace archive_format;

namespace {

// A picture the reader accepts keeps its pixel bytes as they are in the file.
void read_as_picture(const uint8_t* data, size_t size, size_t base)
{
    Image image;
    if (const auto error = read_bmp(data, size, base, image)) {
        require(error->offset <= base + size, "a picture's fault is reported inside it");
        return;
    }
    const std::vector<uint8_t> written = write_bmp(image);
    require(written.size() == size && std::equal(written.begin() + bmp_header_size, written.end(),
                                                 data + bmp_header_size),
            "an accepted picture writes back with the same pixel bytes");
}

// The mesh payload has no field the writer does not reproduce: it writes back byte
// for byte.
void read_as_mesh(const uint8_t* data, size_t size, size_t base)
{
    Mesh mesh;
    if (const auto error = read_mesh(data, size, base, mesh)) {
        require(error->offset <= base + size, "a mesh's fault is reported inside it");
        return;
    }
    require(write_mesh(mesh) == std::vector<uint8_t>(data, data + size), "an accepted mesh writes back byte for byte");
}

void read_as_blob(const uint8_t* data, size_t size, size_t base)
{
    read_as_picture(data, size, base);
    read_as_mesh(data, size, base);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    read_as_blob(data, size, 0); // a bare picture, as the loading picture is stored
    const std::vector<uint8_t> bytes(data, data + size);
    std::vector<Entry> entries;
    if (const auto error = read_archive(bytes, entries)) {
        require(error->offset <= size, "a fault is reported inside the file");
        return 0;
    }
    require(write_archive(entries) == bytes, "an accepted archive writes back byte for byte");
    size_t offset = directory_size(entries);
    for (const Entry& e : entries) {
        read_as_blob(e.blob.data(), e.blob.size(), offset);
        offset += e.blob.size();
    }
    return 0;
}
