// The embedded resources, the one byte reader over them, the archive directory and
// the BMP decoders that fill the one staging image.
#pragma once

#include <cstdint>

// Resource ids of the three embedded resources.
constexpr int mesh_archive_id = 777;
constexpr int texture_archive_id = 888;
constexpr int loading_picture_id = 999;

// The byte reader: one resource at a time.
extern const uint8_t* resource_data; // first byte of the resource being read
extern uint32_t read_cursor;         // offset of the next byte to read

// One row of an archive directory: a name of at most 99 characters and its zero,
// and the size of its blob in bytes.
struct ArchiveEntry {
    char name[100];
    uint32_t size;
};
constexpr int max_archive_entries = 500;

// The staging image every BMP is decoded into, rows in file order (bottom row of
// the picture first), 3 or 4 bytes a pixel.
constexpr int staging_capacity = 512 * 512 * 4;
extern uint8_t staging_pixels[staging_capacity];
extern int32_t staging_width;
extern int32_t staging_height;

// Points the reader at the start of resource id.
void open_resource(int id);
// Inline: the meshes are read through these, about half a million calls at start-up.
inline uint8_t read_u8()
{
    return resource_data[read_cursor++];
}
inline uint16_t read_u16() // little-endian
{
    const uint16_t low = read_u8();
    const uint16_t high = read_u8();
    return uint16_t(low + high * 256);
}
inline uint32_t read_u32() // little-endian
{
    const uint32_t b0 = read_u8(), b1 = read_u8(), b2 = read_u8(), b3 = read_u8();
    return b0 | b1 << 8 | b2 << 16 | b3 << 24;
}
// Reads the entry count and the directory at the cursor into directory (up to 500
// rows); leaves the cursor on the first blob. Returns the entry count.
int read_archive_directory(ArchiveEntry* directory);

// The BMP at the cursor as the file stores its pixels: staging_width and
// staging_height are set and the result points at width × height BGR triples,
// rows bottom first, inside the resource; the cursor is left after them.
const uint8_t* take_bmp_pixels();
// Decode the BMP at the cursor into the staging image and leave the cursor after it.
void decode_bmp_rgb();
void decode_bmp_rgba_alpha(int32_t alpha); // alpha: its low 8 bits for every pixel
void decode_bmp_rgba_keyed();              // alpha 0 on pure black, 255 elsewhere
