/*
 * Encodes packed 32-bit pixels to PNG bytes and decodes PNG bytes back into them through libpng's
 * simplified in-memory png_image interface. Each direction zeroes a png_image, fixes the pixel
 * layout to BGRA and reports failure by returning false.
 */
#include "platform/Platform_Png.h"

#include <png.h>

#include <cstring>

namespace Platform {

bool EncodePngExact(int width, int height, const std::vector<uint32_t>& pixels, std::vector<uint8_t>& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_BGRA;  // the bytes of a little-endian 0xAARRGGBB
    png_alloc_size_t size = 0;
    // This first pass only measures, so that `out` can be sized before the real write. A row
    // stride of 0 means rows are packed width*4 bytes apart.
    if (!png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr)) return false;
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) return false;
    // The second call leaves the number of bytes actually written in `size`, and `out` is trimmed
    // to it.
    out.resize(size);
    return true;
}

bool DecodePngExact(const std::vector<uint8_t>& bytes, int& width, int& height, std::vector<uint32_t>& pixels,
                    std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = image.message[0] ? image.message : "not a PNG file";
        return false;
    }
    // This caps a decode at 2^26 pixels, which is 256 MiB of output at 4 bytes each, before any
    // buffer is allocated. The header has already been read, so the image is freed here.
    if (image.width < 1 || image.height < 1 || uint64_t(image.width) * image.height > (uint64_t(1) << 26)) {
        png_image_free(&image);
        error = "image too large";
        return false;
    }
    // The format is set after the header is read, so libpng converts whatever colour type the file
    // holds into BGRA during the finish.
    image.format = PNG_FORMAT_BGRA;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    pixels.assign(static_cast<size_t>(width) * height, 0);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        error = image.message[0] ? image.message : "damaged PNG file";
        png_image_free(&image);
        return false;
    }
    return true;
}

}  // namespace Platform
