// The show's frame (800 × 600 times render_scale) as the tools save it: read back from the current read
// buffer, top row first, and written as an RGB PNG named by its show time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// "frame-0123456.png": the show time in milliseconds, seven digits.
std::string frame_name(uint32_t ms);
// The 800N × 600N pixels (N the render scale) of the current read buffer as RGB, top row first.
void read_frame_rgb(std::vector<uint8_t>& rgb);
// Encoded as halvekin-capture encodes its PNGs, so the bytes are the same, and
// written under a temporary name, renamed when complete; false when it cannot be.
bool write_png(const std::filesystem::path& path, const std::vector<uint8_t>& rgb);
