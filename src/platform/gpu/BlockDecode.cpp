/*
 * Unpacks DXT blocks on the CPU. decodeBlocks walks the blocks in storage order and has
 * decodeBlock turn each into 16 RGBA pixels, then copies those that lie inside the image. Within a
 * block the colour palette is applied first, with its own alpha; DXT3 and DXT5 then overwrite that
 * alpha from the 8 bytes ahead of the colour data.
 */
#include "platform/gpu/BlockDecode.h"

#include <cstring>

namespace Tolm::Gpu {

namespace {

// Repeats the top bits in the freed low bits so the full range is reached: red 31 becomes 248 | 7
// = 255, where a plain shift would stop at 248.
void expand565(uint16_t value, int out[3]) {
    const int r = (value >> 11) & 31, g = (value >> 5) & 63, b = value & 31;
    out[0] = (r << 3) | (r >> 2);
    out[1] = (g << 2) | (g >> 4);
    out[2] = (b << 3) | (b >> 2);
}

// The four colours a colour block's 2-bit indices pick. Only a DXT1 block whose first colour
// is not above its second has three colours and transparent black.
void colourPalette(const uint8_t* block, bool threeColourAllowed, uint8_t palette[4][4]) {
    const uint16_t c0 = uint16_t(block[0] | block[1] << 8), c1 = uint16_t(block[2] | block[3] << 8);
    int a[3], b[3];
    expand565(c0, a);
    expand565(c1, b);
    const bool three = threeColourAllowed && c0 <= c1;
    for (int i = 0; i < 3; ++i) {
        palette[0][i] = uint8_t(a[i]);
        palette[1][i] = uint8_t(b[i]);
        // With 255 and 0 as end values, four-colour mode gives 170 and 85 here; three-colour mode
        // gives 127 and then 0.
        palette[2][i] = uint8_t(three ? (a[i] + b[i]) / 2 : (2 * a[i] + b[i]) / 3);
        palette[3][i] = uint8_t(three ? 0 : (a[i] + 2 * b[i]) / 3);
    }
    palette[0][3] = palette[1][3] = palette[2][3] = 255;
    palette[3][3] = three ? 0 : 255;
}

// The eight alphas a DXT5 alpha block's 3-bit indices pick.
void alphaPalette(const uint8_t* block, uint8_t alpha[8]) {
    const int a0 = block[0], a1 = block[1];
    alpha[0] = uint8_t(a0);
    alpha[1] = uint8_t(a1);
    // The order of the two end values picks the mode: 255, 0 gives six steps starting at 218,
    // while 0, 255 gives four starting at 51, plus fixed 0 and 255.
    if (a0 > a1) {
        for (int i = 1; i <= 6; ++i) alpha[i + 1] = uint8_t(((7 - i) * a0 + i * a1) / 7);
    } else {
        for (int i = 1; i <= 4; ++i) alpha[i + 1] = uint8_t(((5 - i) * a0 + i * a1) / 5);
        alpha[6] = 0;
        alpha[7] = 255;
    }
}

// The 16 pixels of one block, row after row.
void decodeBlock(Format format, const uint8_t* block, uint8_t pixels[16][4]) {
    const uint8_t* colour = format == Format::Dxt1 ? block : block + 8;
    uint8_t palette[4][4];
    colourPalette(colour, format == Format::Dxt1, palette);
    const uint32_t indices = uint32_t(colour[4]) | uint32_t(colour[5]) << 8 | uint32_t(colour[6]) << 16 | uint32_t(colour[7]) << 24;
    for (int p = 0; p < 16; ++p) std::memcpy(pixels[p], palette[(indices >> (2 * p)) & 3], 4);
    if (format == Format::Dxt3) {
        // Each byte holds two pixels, the even one in its low half. Times 17 spreads 0-15 over
        // 0-255, so 8 becomes 136.
        for (int p = 0; p < 16; ++p) pixels[p][3] = uint8_t(((block[p / 2] >> ((p & 1) * 4)) & 15) * 17);
    } else if (format == Format::Dxt5) {
        uint8_t alpha[8];
        alphaPalette(block, alpha);
        uint64_t bits = 0;
        // The 48 index bits are joined first because an index can straddle bytes: pixel 5 uses
        // bits 15 to 17.
        for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
        for (int p = 0; p < 16; ++p) pixels[p][3] = alpha[(bits >> (3 * p)) & 7];
    }
}

}  // namespace

void decodeBlocks(Format format, const uint8_t* blocks, uint32_t width, uint32_t height, uint32_t depth, uint8_t* rgba) {
    if (format != Format::Dxt1 && format != Format::Dxt3 && format != Format::Dxt5) return;
    const size_t blockBytes = format == Format::Dxt1 ? 8 : 16;
    // Rounds up, so a width of 5 takes 2 blocks and the second gives one column.
    const uint32_t across = (width + 3) / 4, down = (height + 3) / 4;
    uint8_t pixels[16][4];
    for (uint32_t z = 0; z < depth; ++z) {
        for (uint32_t by = 0; by < down; ++by) {
            for (uint32_t bx = 0; bx < across; ++bx, blocks += blockBytes) {
                decodeBlock(format, blocks, pixels);
                for (uint32_t py = 0; py < 4 && by * 4 + py < height; ++py) {
                    for (uint32_t px = 0; px < 4 && bx * 4 + px < width; ++px) {
                        const size_t at = (size_t(z) * height + by * 4 + py) * width + bx * 4 + px;
                        std::memcpy(rgba + at * 4, pixels[py * 4 + px], 4);
                    }
                }
            }
        }
    }
}

}  // namespace Tolm::Gpu
