/*
 * Translates texture format codes in both directions and reports pixel sizes, each by a linear
 * scan of one constant table. The first matching row wins and a code without a row falls through
 * to Unknown or 0, so a new format reaches all three lookups through a single added row.
 */
#include "render/TextureFormat.h"

#include "render/image/Image.h"

namespace Tolm_render {

namespace {

// Searched in this order in both directions.
constexpr struct {
    int32_t engine;
    Tolm::Gpu::Format d3d;
    // Some listed formats hold 0 too, so a size of 0 does not prove that a code is unlisted.
    int32_t bytesPerPixel;
} kFormats[] = {
    {kFormatA8R8G8B8, Format::A8R8G8B8, 4},
    {kFormatX8R8G8B8, Format::X8R8G8B8, 4},
    {kFormatA8L8, Format::A8L8, 0},
    {kFormatD24S8, Format::D24S8, 0},
    {kFormatR16F, Format::R16F, 2},
    {kFormatG16R16F, Format::G16R16F, 4},
    {kFormatR8G8B8, Format::R8G8B8, 3},
    {kFormatDXT1, Format::Dxt1, 1},
    {kFormatDXT3, Format::Dxt3, 1},
    {kFormatDXT5, Format::Dxt5, 1},
    {kFormatA16B16G16R16, Format::A16B16G16R16, 8},
    {kFormatA16B16G16R16F, Format::A16B16G16R16F, 0},
    {kFormatA32B32G32R32F, Format::A32B32G32R32F, 0},
    {kFormatR5G6B5, Format::R5G6B5, 0},
};

}  // namespace

Tolm::Gpu::Format toD3DFormat(int32_t engineFormat) {
    for (const auto& f : kFormats)
        if (f.engine == engineFormat) return f.d3d;
    return Format::Unknown;
}

int32_t toEngineFormat(Tolm::Gpu::Format d3dFormat) {
    for (const auto& f : kFormats)
        if (f.d3d == d3dFormat) return f.engine;
    return 0;
}

int32_t engineBytesPerPixel(int32_t engineFormat) {
    for (const auto& f : kFormats)
        if (f.engine == engineFormat) return f.bytesPerPixel;
    return 0;
}

}  // namespace Tolm_render
