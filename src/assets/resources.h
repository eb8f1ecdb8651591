// The embedded resources, read through the one reader of their formats, and the
// BMP decoders that fill the one staging image.
#pragma once

#include <cstdint>

#include "assets/resource_formats.h"

// Resource ids of the three embedded resources.
constexpr int mesh_archive_id = 777;
constexpr int texture_archive_id = 888;
constexpr int loading_picture_id = 999;

// The staging image every BMP is decoded into, rows in file order (bottom row of
// the picture first), 3 or 4 bytes a pixel.
constexpr int staging_capacity = 512 * 512 * 4;
extern uint8_t staging_pixels[staging_capacity];
extern int32_t staging_width;
extern int32_t staging_height;

// The bytes of resource id.
ByteSpan resource_span(int id);
// "the texture archive" and so on, as a fault's line names it.
const char* resource_name(int id);
// Stops the program with the fault's line when there is one: the show reads only
// what the reader accepts.
void stop_on_fault(int id, const ReadFault& fault);
// The BMP that is the whole of resource id, stopped on when damaged.
BmpView whole_picture(int id);
// Chooses the bare picture that upload_bmp_as_stored(gl_name) uploads.
void open_resource(int id);
int opened_resource();

// Decode bmp into the staging image, setting staging_width and staging_height.
void decode_bmp_rgb(const BmpView& bmp);
void decode_bmp_rgba_alpha(const BmpView& bmp, int32_t alpha); // alpha: its low 8 bits for every pixel
void decode_bmp_rgba_keyed(const BmpView& bmp);                // alpha 0 on pure black, 255 elsewhere
