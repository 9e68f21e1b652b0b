/*
 * Draws a picture from a small text script, one instruction per line, and converts it to a stored
 * image. Instructions run in order on a working canvas of integer RGBA pixels, each painting over
 * or adding to what earlier ones left. The size must be given before any drawing, while the format
 * may be named anywhere, since it matters only at the final conversion. The first bad line stops
 * the run with a numbered error, before the caller's image is touched.
 */
#include "Recipe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <vector>

#include "engine/math/Random.h"

namespace TolmTex {

using Tolm_render::Format;
using Tolm_render::Image;

namespace {

struct Rgba {
    // Plain ints, because noise may push a channel below 0 or above 255; the range is restored
    // only in store().
    int r, g, b, a;
};

// Takes #RRGGBB or #RRGGBBAA, with alpha 255 when left out: #FF8000 gives 255, 128, 0, 255. The
// colour is written only on success.
bool parseColour(const std::string& text, Rgba& colour) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    unsigned value[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < (text.size() - 1) / 2; ++i) {
        const std::string pair = text.substr(1 + i * 2, 2);
        // Checked before stoul, which would accept a sign or leading space and throw when it finds
        // no digits.
        if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
        value[i] = static_cast<unsigned>(std::stoul(pair, nullptr, 16));
    }
    colour = {static_cast<int>(value[0]), static_cast<int>(value[1]), static_cast<int>(value[2]), static_cast<int>(value[3])};
    return true;
}

// Working picture: RGBA per pixel, converted to the stored format at the end.
struct Canvas {
    int width = 0, height = 0;
    std::vector<Rgba> pixels;
    // Row by row from the top, without a bounds check; callers keep x and y inside the canvas.
    Rgba& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

Rgba mix(const Rgba& a, const Rgba& b, float t) {
    // Adding 0.5 before the cut to int rounds to nearest, which holds because parsed colours are
    // never negative: halfway from 0 to 255 gives 128.
    auto lerp = [t](int x, int y) { return static_cast<int>(x + (y - x) * t + 0.5f); };
    return {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a)};
}

bool store(const Canvas& canvas, Format format, Image& image) {
    image = Image{};
    image.format = format;
    image.width = canvas.width;
    image.height = canvas.height;
    image.mipLevels = 1;
    // Must come before the pixel loop, which writes through pointers into the bytes laid out here.
    if (!Tolm_render::layoutImage(image)) return false;
    const int bpp = Tolm_render::imageBytesPerPixel(format);
    for (size_t i = 0; i < canvas.pixels.size(); ++i) {
        const Rgba& c = canvas.pixels[i];
        uint8_t* p = image.bytes.data() + i * static_cast<size_t>(bpp);
        auto byte = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
        switch (format) {
            // The weights add up to 1000, so white stays 255 and pure red becomes 76. The sum uses
            // the unclamped channels, and only its result is clamped.
            case Format::L8: p[0] = byte((c.r * 299 + c.g * 587 + c.b * 114) / 1000); break;
            case Format::A8L8:
                p[0] = byte((c.r * 299 + c.g * 587 + c.b * 114) / 1000);
                p[1] = byte(c.a);
                break;
            default:
                // Both 32-bit formats keep B, G, R and then the fourth byte in memory, which is
                // forced to 255 when the format has no alpha.
                p[0] = byte(c.b);
                p[1] = byte(c.g);
                p[2] = byte(c.r);
                p[3] = format == Format::X8R8G8B8 ? 255 : byte(c.a);
                break;
        }
    }
    return true;
}

}  // namespace

bool buildRecipe(const std::string& text, Image& image, std::string& error) {
    Canvas canvas;
    Format format = Format::A8R8G8B8;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Returns false so that a bad line can set the error and leave in one statement.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        std::string command;
        // Blank lines and comments are skipped after counting, so error numbers match the text.
        // Only a # opening the first word makes a comment; elsewhere it starts a colour.
        if (!(words >> command) || command[0] == '#') continue;
        if (command == "size") {
            int w = 0, h = 0;
            if (!(words >> w >> h) || w < 1 || h < 1 || w > 4096 || h > 4096) return fail("size needs W H from 1 to 4096");
            canvas.width = w;
            canvas.height = h;
            // Starts from opaque black. A second size instruction discards everything drawn so
            // far.
            canvas.pixels.assign(static_cast<size_t>(w) * h, Rgba{0, 0, 0, 255});
            continue;
        }
        if (command == "format") {
            std::string name;
            words >> name;
            // Only remembered here; when several are given, the last one applies to the whole
            // picture.
            if (name == "A8R8G8B8") format = Format::A8R8G8B8;
            else if (name == "X8R8G8B8") format = Format::X8R8G8B8;
            else if (name == "L8") format = Format::L8;
            else if (name == "A8L8") format = Format::A8L8;
            else return fail("unknown format '" + name + "'");
            continue;
        }
        // Non-empty pixels mean a size has been accepted, since the smallest is 1 by 1. The
        // drawing below relies on it.
        if (canvas.pixels.empty()) return fail("'size' must come first");
        if (command == "fill") {
            std::string c;
            Rgba colour;
            if (!(words >> c) || !parseColour(c, colour)) return fail("fill needs a colour");
            std::fill(canvas.pixels.begin(), canvas.pixels.end(), colour);
        } else if (command == "checker") {
            int cell = 0;
            std::string c1, c2;
            Rgba a, b;
            if (!(words >> cell >> c1 >> c2) || cell < 1 || !parseColour(c1, a) || !parseColour(c2, b))
                return fail("checker needs CELL COLOUR COLOUR");
            // Integer division numbers the cells and the parity of the sum picks the colour. With
            // cells of 8, pixel (8, 0) sums to 1 and takes b, while (8, 8) sums to 2 and takes a.
            for (int y = 0; y < canvas.height; ++y)
                for (int x = 0; x < canvas.width; ++x) canvas.at(x, y) = ((x / cell + y / cell) % 2) ? b : a;
        } else if (command == "gradient") {
            std::string direction, c1, c2;
            Rgba a, b;
            if (!(words >> direction >> c1 >> c2) || !parseColour(c1, a) || !parseColour(c2, b) ||
                (direction != "horizontal" && direction != "vertical"))
                return fail("gradient needs horizontal|vertical COLOUR COLOUR");
            const bool horizontal = direction == "horizontal";
            // One less than the pixel count, so the last pixel gets exactly the second colour: 5
            // pixels give steps of a quarter. The minimum of 1 avoids dividing by zero on a single
            // row or column.
            const int span = std::max(1, (horizontal ? canvas.width : canvas.height) - 1);
            for (int y = 0; y < canvas.height; ++y)
                for (int x = 0; x < canvas.width; ++x)
                    canvas.at(x, y) = mix(a, b, static_cast<float>(horizontal ? x : y) / static_cast<float>(span));
        } else if (command == "noise" || command == "grain") {
            unsigned seed = 0;
            int amount = 0;
            if (!(words >> seed >> amount) || amount < 0 || amount > 255)
                return fail(command + " needs SEED AMOUNT (0..255)");
            // Seeding at each instruction makes its pattern independent of any noise before it.
            Tolm::seedRandom(seed);
            // An amount of 10 takes the remainder by 21 and subtracts 10, giving -10 to 10. Zero
            // makes no draw at all.
            auto jitter = [amount] { return amount ? Tolm::randomInt() % (2 * amount + 1) - amount : 0; };
            const bool together = command == "grain";
            for (Rgba& p : canvas.pixels) {
                // Grain adds one shade to all three channels, so it changes brightness, while
                // noise draws for each separately. Alpha is left alone. Sums are not clamped here,
                // so a later instruction can still bring a channel back into range.
                const int shade = together ? jitter() : 0;
                p.r += together ? shade : jitter();
                p.g += together ? shade : jitter();
                p.b += together ? shade : jitter();
            }
        } else if (command == "rect") {
            int x0, y0, w, h;
            std::string c;
            Rgba colour;
            if (!(words >> x0 >> y0 >> w >> h >> c) || !parseColour(c, colour) || w < 0 || h < 0)
                return fail("rect needs X Y W H COLOUR");
            // The far edges in 64 bits: a start and size near the int's end must not wrap round.
            const auto yEnd = static_cast<int>(std::min<int64_t>(canvas.height, int64_t{y0} + h));
            const auto xEnd = static_cast<int>(std::min<int64_t>(canvas.width, int64_t{x0} + w));
            // X and Y may be negative: the part off the canvas is cut away, and a rectangle wholly
            // outside draws nothing.
            for (int y = std::max(0, y0); y < yEnd; ++y)
                for (int x = std::max(0, x0); x < xEnd; ++x) canvas.at(x, y) = colour;
        } else if (command == "radial") {
            float inner = 0.0f, outer = 0.0f;
            std::string c1, c2;
            Rgba a, b;
            if (!(words >> inner >> outer >> c1 >> c2) || !parseColour(c1, a) || !parseColour(c2, b) || inner < 0.0f ||
                outer <= inner)
                return fail("radial needs INNER OUTER (0 <= INNER < OUTER) COLOUR COLOUR");
            for (int y = 0; y < canvas.height; ++y)
                for (int x = 0; x < canvas.width; ++x) {
                    // Pixel centres on a -1..1 scale, so a width of 4 starts at -0.75. Each axis
                    // is scaled by its own size, which makes the rings ellipses on a canvas that
                    // is not square. Distance 1 reaches the middle of an edge, and corners lie
                    // near 1.41.
                    const float dx = (2.0f * static_cast<float>(x) + 1.0f) / static_cast<float>(canvas.width) - 1.0f;
                    const float dy = (2.0f * static_cast<float>(y) + 1.0f) / static_cast<float>(canvas.height) - 1.0f;
                    const float t = std::clamp((std::sqrt(dx * dx + dy * dy) - inner) / (outer - inner), 0.0f, 1.0f);
                    // Eases in and out so that no visible ring forms at either radius: t = 0.25
                    // becomes about 0.156.
                    canvas.at(x, y) = mix(a, b, t * t * (3.0f - 2.0f * t));
                }
        } else {
            return fail("unknown instruction '" + command + "'");
        }
    }
    // Reached by a text that holds only blank lines, comments or formats; the error then carries
    // the number of the last line read.
    if (canvas.pixels.empty()) return fail("no 'size'");
    return store(canvas, format, image);
}

}  // namespace TolmTex
