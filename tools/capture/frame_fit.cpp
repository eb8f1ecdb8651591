/*
 * Reads a WxH target and places a frame inside it with its aspect kept. fit_place compares the two
 * aspects by cross-multiplying, so that one side fills and the other is centred. fit_frame_rgb
 * then resamples the RGB frame through stb_image_resize straight into that rectangle of a zeroed,
 * black picture. It uses the output's row stride, so the bars around the rectangle are never
 * written.
 */
#include "capture/frame_fit.h"

#include <string_view>

#include "command_line.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

std::optional<FitSize> parse_fit_size(const std::string& text)
{
    const size_t x = text.find('x');
    if (x == std::string::npos)
        return std::nullopt;
    const std::string_view whole = text;
    const auto w = command_line::whole_number(whole.substr(0, x), 2, max_fit_side);
    const auto h = command_line::whole_number(whole.substr(x + 1), 2, max_fit_side);
    if (!w || !h)
        return std::nullopt;
    return FitSize{int(*w), int(*h)};
}

FitPlace fit_place(int frame_w, int frame_h, FitSize out)
{
    // Wider than the frame: full height, bars left and right; otherwise full width.
    if (int64_t(out.width) * frame_h >= int64_t(out.height) * frame_w) {
        // For example, an 800x600 frame in 1920x1080: 1920*600 = 1152000 is at least 1080*800 =
        // 864000, so w = 1080*800/600 = 1440, and x = (1920-1440)/2 = 240.
        const int w = int(int64_t(out.height) * frame_w / frame_h);
        return {(out.width - w) / 2, 0, w, out.height};
    }
    const int h = int(int64_t(out.width) * frame_h / frame_w);
    return {0, (out.height - h) / 2, out.width, h};
}

std::vector<uint8_t> fit_frame_rgb(const std::vector<uint8_t>& rgb, int frame_w, int frame_h, FitSize out)
{
    const FitPlace place = fit_place(frame_w, frame_h, out);
    const int stride = out.width * 3;
    std::vector<uint8_t> picture(size_t(stride) * size_t(out.height), 0);
    // The resize writes from this corner with the whole picture's stride, so only the placed
    // rectangle changes and the zeros around it stay as bars.
    uint8_t* corner = picture.data() + size_t(place.y) * size_t(stride) + size_t(place.x) * 3;
    if (!stbir_resize_uint8(rgb.data(), frame_w, frame_h, 0, corner, place.width, place.height, stride, 3))
        return {};
    return picture;
}
