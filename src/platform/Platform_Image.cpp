/*
 * Decodes picture files into RGBA buffers with rows from top to bottom. DecodePicture passes any
 * format to the bundled image library and checks the size from the header before decoding and
 * again after. DecodeGif walks a GIF's blocks itself so that it can return every frame. Both go
 * through ImageSizeAllowed, which DecodeGif applies to the canvas, to each frame and to the
 * running pixel total. GIF bytes are read through RReader, a bounds-checked cursor, unpacked by
 * LzwDecode and placed by RowOrder, so that interlaced frames land in display order.
 */
#include "platform/Platform_Image.h"

#include <algorithm>
#include <cstring>

// The image library is compiled into this file alone, its functions private to it. It may
// copy zero bytes from or to a null buffer (a damaged file's empty chunk): such copies are
// skipped, as the C library does not allow them.
#pragma GCC diagnostic ignored "-Wunused-function"
namespace {
// Returns dst untouched when n is zero, so a null pointer never reaches memcpy. Otherwise it
// behaves as memcpy.
void* CopyBytes(void* dst, const void* src, size_t n) { return n ? std::memcpy(dst, src, n) : dst; }
}  // namespace
// Routes every memcpy in the library's body to CopyBytes. It is undefined right after the include,
// so this file's own calls use the real memcpy.
#define memcpy CopyBytes
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
// Equal to kMaxImageSide, so the library itself refuses sides beyond the same limit.
#define STBI_MAX_DIMENSIONS 32768
#include <stb_image.h>
#undef memcpy

namespace Platform {

bool ImageSizeAllowed(int64_t width, int64_t height) {
    // Both sides are at most 32768, so the int64_t product cannot overflow. For example, 8192 ×
    // 8192 = 2^26 passes, while 8192 × 8193 fails.
    return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

bool DecodePicture(const uint8_t* data, size_t size, RPicture& out) {
    // The library takes the length as an int, so larger buffers are refused rather than truncated.
    if (!data || size == 0 || size > size_t(INT32_MAX)) return false;
    const int len = static_cast<int>(size);
    int w = 0, h = 0, comp = 0;
    // The info call reads only the header, so an oversized picture is refused before any pixel
    // memory is taken.
    if (!stbi_info_from_memory(data, len, &w, &h, &comp) || !ImageSizeAllowed(w, h)) return false;
    // Asking for 4 channels makes the library expand every picture to RGBA, while comp still
    // reports the file's own channel count.
    stbi_uc* px = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
    if (!px) return false;
    // Checked again because the full decode reports its own dimensions.
    if (!ImageSizeAllowed(w, h)) {
        stbi_image_free(px);
        return false;
    }
    out.width = w;
    out.height = h;
    // A GIF's transparency is a colour index, so hasAlpha stays false for it whatever comp says.
    // comp 2 is grey with alpha and comp 4 is RGBA.
    const bool gif = size >= 4 && std::memcmp(data, "GIF8", 4) == 0;
    out.hasAlpha = !gif && (comp == 2 || comp == 4);
    // At most 2^26 pixels, so this copy is at most 256 MiB.
    out.rgba.assign(px, px + size_t(w) * h * 4);
    stbi_image_free(px);
    return true;
}

namespace {

// Cursor over the GIF bytes. Once data runs out, Byte returns -1 and Word returns -1 with pos set
// to size, so later reads keep failing instead of reading past the end.
struct RReader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    // Written as size - pos >= n so that pos + n cannot overflow.
    bool Has(size_t n) const { return pos <= size && size - pos >= n; }
    int Byte() { return pos < size ? data[pos++] : -1; }
    int Word() {
        if (!Has(2)) { pos = size; return -1; }
        // Little-endian: the bytes 0x34 0x12 give 0x1234.
        const int v = data[pos] | data[pos + 1] << 8;
        pos += 2;
        return v;
    }
    // Appends the data sub-blocks that follow to `out` (when given) up to the terminator.
    void SubBlocks(std::vector<uint8_t>* out) {
        while (pos < size) {
            // Each sub-block starts with its length byte, and a zero length ends the sequence.
            const size_t n = data[pos++];
            if (n == 0) return;
            // A length running past the end takes only the bytes present, leaving pos at size.
            const size_t take = std::min(n, size - pos);
            if (out) out->insert(out->end(), data + pos, data + pos + take);
            pos += take;
        }
    }
    bool Palette(int flags, std::vector<uint8_t>& pal) {
        // Without the table flag (0x80), pal is left as it was.
        if (!(flags & 0x80)) return true;
        // The low three bits k give 2^(k+1) entries. For example, k = 7 gives 256 entries, or 768
        // bytes.
        const size_t n = size_t(2) << (flags & 7);
        if (!Has(n * 3)) return false;
        pal.assign(data + pos, data + pos + n * 3);
        pos += n * 3;
        return true;
    }
};

// Decodes the LZW code stream of one frame into colour indices; stops when `out` is
// full, at the end code or at the first impossible code.
size_t LzwDecode(const std::vector<uint8_t>& in, int minCodeSize, std::vector<uint8_t>& out) {
    // The cap of 11 keeps clear + 2 inside the 4096-entry tables and the first code size at most
    // 12 bits.
    if (minCodeSize < 1 || minCodeSize > 11) return 0;
    const int clear = 1 << minCodeSize, end = clear + 1;
    // Entry c expands to the string of prefix[c] followed by suffix[c]. Only literals are filled
    // in up front; each higher entry is written before any code can name it.
    uint16_t prefix[4096];
    uint8_t suffix[4096];
    uint8_t stack[4097];
    for (int i = 0; i < clear; ++i) suffix[i] = static_cast<uint8_t>(i);
    int codeSize = minCodeSize + 1, next = end + 1, old = -1;
    uint8_t firstByte = 0;
    size_t produced = 0, bitPos = 0;
    const size_t bits = in.size() * 8;
    // Stops when out is full or fewer bits remain than one whole code.
    while (produced < out.size() && bitPos + codeSize <= bits) {
        int code = 0;
        // Codes are packed least significant bit first: bit i of the code is bit (bitPos & 7) of
        // byte bitPos >> 3.
        for (int i = 0; i < codeSize; ++i, ++bitPos)
            code |= ((in[bitPos >> 3] >> (bitPos & 7)) & 1) << i;
        // A clear code resets the code width and forgets every dictionary entry.
        if (code == clear) {
            codeSize = minCodeSize + 1, next = end + 1, old = -1;
            continue;
        }
        if (code == end) break;
        // The first code after a clear must be a literal. It is output directly and adds no entry.
        if (old < 0) {
            if (code >= clear) break;
            out[produced++] = firstByte = static_cast<uint8_t>(code);
            old = code;
            continue;
        }
        const int incoming = code;
        int depth = 0;
        // A code equal to next names the entry being defined: old's string plus its own first
        // byte. That byte is pushed first (it comes out last) and old is expanded after it. Codes
        // beyond next cannot be resolved.
        if (code >= next) {
            if (code > next) break;
            stack[depth++] = firstByte;
            code = old;
        }
        // Characters are pushed in reverse. The stack holds at most 4096 of them plus the extra
        // byte of the case above.
        while (code >= clear) {  // prefixes always point to lower codes, so this ends
            stack[depth++] = suffix[code];
            code = prefix[code];
        }
        // The chain ends at a literal, which is the string's first byte and also the suffix of the
        // next entry.
        stack[depth++] = firstByte = static_cast<uint8_t>(code);
        while (depth > 0 && produced < out.size()) out[produced++] = stack[--depth];
        // Once 4096 codes exist, the table is frozen. Otherwise the width grows when next reaches
        // 2^codeSize: with minCodeSize 8, codes start at 9 bits and become 10 bits when next hits
        // 512.
        if (next < 4096) {
            prefix[next] = static_cast<uint16_t>(old);
            suffix[next] = firstByte;
            if (++next == (1 << codeSize) && codeSize < 12) ++codeSize;
        }
        // The code as read, not the one rewritten for the code == next case, becomes old.
        old = incoming;
    }
    return produced;
}

// Row order of an interlaced frame: every 8th row from 0, every 8th from 4, every 4th
// from 2, every 2nd from 1.
std::vector<int> RowOrder(int height, bool interlaced) {
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    // For example, height 10 gives rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
    return rows;
}

}  // namespace

bool DecodeGif(const uint8_t* data, size_t size, RGifAnimation& out) {
    // 13 bytes are the 6-byte signature and the 7-byte logical screen descriptor.
    if (!data || size < 13 || std::memcmp(data, "GIF8", 4) != 0) return false;
    RReader r{data, size, 6};
    const int canvasW = r.Word(), canvasH = r.Word(), screenFlags = r.Byte();
    // Clamped so that pos never passes size on a short file.
    r.pos = std::min(r.pos + 2, size);  // background colour index, aspect ratio
    // Word gives -1 on short data, which this check rejects.
    if (!ImageSizeAllowed(canvasW, canvasH)) return false;
    std::vector<uint8_t> globalPal;
    if (!r.Palette(screenFlags, globalPal)) return false;

    RGifAnimation anim;
    anim.width = canvasW, anim.height = canvasH;
    // Set by the latest graphic control extension and applied to the next image only.
    int disposal = 0, transparent = -1;
    int64_t total = 0;
    bool done = false;
    while (!done && r.pos < r.size) {
        switch (r.Byte()) {
            case 0x21: {  // extension
                const int label = r.Byte();
                if (label == 0xF9) {
                    std::vector<uint8_t> gce;
                    r.SubBlocks(&gce);
                    // The bytes are the flags, a two-byte delay (ignored here) and the transparent
                    // index. Bits 2 to 4 of the flags give disposal and bit 0 says the index is
                    // used.
                    if (gce.size() >= 4) {
                        disposal = (gce[0] >> 2) & 7;
                        transparent = (gce[0] & 1) ? gce[3] : -1;
                    }
                } else {
                    r.SubBlocks(nullptr);
                }
                break;
            }
            case 0x2C: {  // image
                RGifFrame f;
                f.left = r.Word(), f.top = r.Word(), f.width = r.Word(), f.height = r.Word();
                const int flags = r.Byte(), minCode = r.Byte();
                std::vector<uint8_t> localPal;
                // A bad frame header ends parsing, but the earlier frames are kept.
                if (minCode < 0 || !r.Palette(flags, localPal) || !ImageSizeAllowed(f.width, f.height)) {
                    done = true;
                    break;
                }
                // Every frame counts a full canvas, whatever its own size. With a 4096 × 4096
                // canvas (2^24), four frames fit and a fifth refuses the whole file.
                total += int64_t(canvasW) * canvasH;
                if (total > kMaxImagePixels) return false;
                std::vector<uint8_t> code;
                r.SubBlocks(&code);
                // Sized exactly to the frame, so LzwDecode stops after one frame's pixels.
                std::vector<uint8_t> indices(size_t(f.width) * f.height);
                const size_t got = LzwDecode(code, minCode, indices);
                // The local table takes precedence. An index past the end of the chosen table
                // leaves its pixel black with alpha 255.
                const std::vector<uint8_t>& pal = localPal.empty() ? globalPal : localPal;
                const std::vector<int> rows = RowOrder(f.height, (flags & 0x40) != 0);
                // Zero-filled, so transparent and undecoded pixels keep alpha 0.
                f.rgba.assign(indices.size() * 4, 0);
                for (size_t i = 0; i < got; ++i) {
                    const int index = indices[i];
                    if (index == transparent) continue;
                    // Index i goes to column i % width of row rows[i / width]. With width 10, i =
                    // 25 lands at column 5 of rows[2].
                    uint8_t* px = &f.rgba[(size_t(rows[i / f.width]) * f.width + i % f.width) * 4];
                    if (size_t(index) * 3 + 2 < pal.size()) std::memcpy(px, &pal[size_t(index) * 3], 3);
                    px[3] = 255;
                }
                f.disposal = disposal;
                anim.frames.push_back(std::move(f));
                disposal = 0, transparent = -1;  // a control extension governs one image only
                break;
            }
            default:  // trailer, or something unknown: the frames so far stand
                done = true;
        }
    }
    if (anim.frames.empty()) return false;
    // out is written only on success; on failure it keeps its old contents.
    out = std::move(anim);
    return true;
}

}  // namespace Platform
