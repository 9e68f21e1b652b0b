// Sound loaders and sample conversion against sox's own decodes of the same files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "TestSounds.h"
#include "audio/MemSoundLoader.h"
#include "audio/OggLoader.h"
#include "audio/SampleConversion.h"
#include "audio/SampleType.h"
#include "audio/Sound_Buffer.h"
#include "audio/WAVLoader.h"
#include "engine/files/FileSystem.h"

using namespace Tolm;
using namespace TolmTest;

namespace {

// What a loader reports about itself, gathered in one value. An Ogg file that cannot seek reports
// -1 for both frames and bytes, so neither may be taken as a size before it is checked.
struct Format {
    int type = 0, channels = 0, rate = 0;
    int64_t frames = 0, bytes = 0;
};
// The fields start at 0, so one that the loader leaves alone reads as 0 rather than as stack
// garbage.
Format formatOf(BasicSoundLoader& loader) {
    Format f;
    loader.format(&f.type, &f.channels, &f.rate, &f.frames, &f.bytes);
    return f;
}

// Reads a loader to its end in native interleaved form, in odd-sized steps.
std::vector<uint8_t> readAllNative(BasicSoundLoader& loader, int frameBytes) {
    std::vector<uint8_t> out;
    // Sized in bytes for 1000 frames, while the read below counts in frames.
    std::vector<uint8_t> step(1000 * static_cast<size_t>(frameBytes));
    for (;;) {
        const int got = loader.readInterleaved(step.data(), 1000);
        if (got <= 0) break;
        // got is in frames, so it is scaled to bytes. A short read leaves bytes of the previous
        // step behind it, and these must not be copied.
        out.insert(out.end(), step.begin(), step.begin() + static_cast<ptrdiff_t>(got) * frameBytes);
    }
    return out;
}

// Reads to the end through the planar interface and weaves the planes back into frames. The planes
// follow the channels argument, not the loader's report, so the caller must pass at least as many
// as the loader writes. Steps of 777 frames do not line up with Vorbis blocks, whose sizes are
// powers of two, so reads end in the middle of blocks.
std::vector<float> readAllOgg(OggLoader& loader, int channels) {
    std::vector<float> interleaved;
    std::vector<float> planes(static_cast<size_t>(channels) * 777);
    std::vector<void*> pointers(static_cast<size_t>(channels));
    // One allocation holds the planes back to back: channel c starts at c * 777. The offset stays
    // the same after a short read, so the loop below indexes by 777 and not by got.
    for (int c = 0; c < channels; ++c) pointers[c] = planes.data() + static_cast<size_t>(c) * 777;
    for (;;) {
        const int got = loader.readPlanar(pointers.data(), 777);
        if (got <= 0) break;
        for (int i = 0; i < got; ++i)
            for (int c = 0; c < channels; ++c) interleaved.push_back(planes[static_cast<size_t>(c) * 777 + i]);
    }
    return interleaved;
}

// The sizes are compared first because the loop indexes both vectors by the length of ours. A
// failed ASSERT leaves just this helper; the calling test carries on.
void expectCloseToSox(const std::vector<float>& ours, const std::vector<float>& sox) {
    ASSERT_EQ(ours.size(), sox.size());
    // sox decodes through 16-bit samples: one quantisation step plus the codec's rounding.
    float worst = 0.0f;
    for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::fabs(ours[i] - sox[i]));
    EXPECT_LT(worst, 2.0f / 32768.0f);
}

// The samples of a sox-made WAVE file: its "data" body, as sox decodes it.
std::vector<uint8_t> soxSamples(const std::string& name) { return readBytes(soundPath(name + ".raw")); }

}  // namespace

// Each row converts one sample given as raw bytes, which pins byte order, sign bias, scale and
// clamping at once. For example 0x1234 to unsigned 8-bit keeps the top byte 0x12 and adds the 0x80
// bias, giving 0x92.
TEST(SampleConversion, TableOfSingleSamples) {
    struct Case {
        int from;
        std::vector<uint8_t> in;
        int to;
        std::vector<uint8_t> out;
    };
    // Copies the float in the machine's own byte order, so the rows marked LE hold on a
    // little-endian host.
    auto f32 = [](float f) {
        std::vector<uint8_t> b(4);
        std::memcpy(b.data(), &f, 4);
        return b;
    };
    auto f32be = [&](float f) {
        auto b = f32(f);
        return std::vector<uint8_t>{b[3], b[2], b[1], b[0]};
    };
    // Floats scale by 32767 on the way out and integers by 1/32768 on the way in. So -1.0 becomes
    // -32767 (0x8001), 0.5 becomes 16383.5 cut to 0x3FFF, and 0x4000 becomes exactly 0.5. Out of
    // range input clamps: 1.5 gives 0x7FFF and -3.0 gives 0x8000.
    const std::vector<Case> cases = {
        {kSampleS16LE, {0x34, 0x12}, kSampleU8, {0x92}},
        {kSampleS16BE, {0x12, 0x34}, kSampleU8, {0x92}},
        {kSampleS16LE, {0x34, 0x12}, kSampleS8, {0x12}},
        {kSampleS16LE, {0x34, 0x12}, kSampleS16BE, {0x12, 0x34}},
        {kSampleU8, {0x00}, kSampleS16LE, {0x00, 0x80}},
        {kSampleS8, {0x80}, kSampleS16LE, {0x00, 0x80}},
        {kSampleU8, {0xC0}, kSampleS8, {0x40}},
        {kSampleS8, {0x40}, kSampleU8, {0xC0}},
        {kSampleF32LE, f32(1.5f), kSampleS16LE, {0xFF, 0x7F}},
        {kSampleF32LE, f32(-1.0f), kSampleS16LE, {0x01, 0x80}},
        {kSampleF32LE, f32(-3.0f), kSampleS16LE, {0x00, 0x80}},
        {kSampleF32BE, f32be(0.5f), kSampleS16LE, {0xFF, 0x3F}},
        {kSampleF32LE, f32(0.5f), kSampleU8, {0xBF}},
        {kSampleU8, {0x00}, kSampleF32LE, f32(-1.0f)},
        {kSampleS16LE, {0x00, 0x40}, kSampleF32LE, f32(0.5f)},
        {kSampleS16LE, {0x00, 0x40}, kSampleF32BE, f32be(0.5f)},
        {kSampleF32LE, f32(0.25f), kSampleF32BE, f32be(0.25f)},
    };
    for (const Case& c : cases) {
        // Filled with 0xAA so that a byte the conversion fails to write shows up in the
        // comparison.
        std::vector<uint8_t> out(c.out.size(), 0xAA);
        ASSERT_TRUE(convertSamples(c.in.data(), c.from, out.data(), c.to, 1)) << c.from << "->" << c.to;
        EXPECT_EQ(out, c.out) << c.from << "->" << c.to;
    }
    uint8_t dummy[4] = {};
    // Packed 4-bit and compressed data have no conversion in either direction: the call reports
    // false, and callers have to check it.
    EXPECT_FALSE(convertSamples(dummy, kSample4BitA, dummy, kSampleS16LE, 1));
    EXPECT_FALSE(convertSamples(dummy, kSampleS16LE, dummy, kSampleCompressed, 1));
}

// The 1000 source bytes sit at the front of a 4000-byte buffer, and sample i grows into bytes 4i
// to 4i + 3. Going forwards, the first float would overwrite samples 1 to 3 before they were read;
// going from the last sample down, each is read before its place is reused.
TEST(SampleConversion, WideningReadConvertsInPlaceFromTheEnd) {
    // Unsigned 8-bit to float lands in the same buffer the 8-bit samples were read into.
    std::vector<uint8_t> samples(1000);
    // 7 shares no factor with 256, so the products run through all 256 byte values before they
    // repeat.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 7);
    MemSoundLoader loader(samples.data(), kSampleU8, 2, 8000, 500);
    std::vector<float> out(1000, 99.0f);
    ASSERT_EQ(loader.readInterleavedAs(out.data(), 500, kSampleF32LE), 500);
    // 128 is the silent level of unsigned 8-bit: 0 maps to -1.0 and 255 to 127/128.
    for (size_t i = 0; i < samples.size(); ++i) ASSERT_FLOAT_EQ(out[i], (samples[i] - 128) / 128.0f) << i;
    // At the end a read reports 0 frames, which is what the read loops in these tests stop on.
    EXPECT_EQ(loader.readInterleavedAs(out.data(), 10, kSampleF32LE), 0);
}

// A float frame of two channels takes 8 bytes while each 16-bit plane has 2 bytes per frame, so
// the source frames cannot first be read into the caller's planes.
TEST(SampleConversion, PlanarNarrowingGoesThroughScratch) {
    std::vector<float> interleaved(2 * 3000);
    // Neighbouring values differ, so left and right never hold the same sample at one frame and
    // swapped planes would fail.
    for (size_t i = 0; i < interleaved.size(); ++i) interleaved[i] = static_cast<float>(i % 200) / 200.0f - 0.5f;
    MemSoundLoader loader(interleaved.data(), kSampleF32LE, 2, 8000, 3000);
    std::vector<int16_t> left(3000), right(3000);
    void* planes[2] = {left.data(), right.data()};
    ASSERT_EQ(loader.readPlanarAs(planes, 3000, kSampleS16LE), 3000);
    for (size_t i = 0; i < 3000; ++i) {
        // The cast cuts towards zero, as the converter must: -0.5 * 32767 is -16383.5 and becomes
        // -16383, not -16384.
        ASSERT_EQ(left[i], static_cast<int16_t>(interleaved[2 * i] * 32767.0f)) << i;
        ASSERT_EQ(right[i], static_cast<int16_t>(interleaved[2 * i + 1] * 32767.0f)) << i;
    }
}

// The parameter is a base name: name.wav is what gets loaded and name.raw holds the samples
// expected from it.
class WavFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(WavFixture, DecodesExactlyAsSoxDoes) {
    const std::string name = GetParam();
    const std::vector<uint8_t> expected = soxSamples(name);
    std::vector<uint8_t> bytes = readBytes(soundPath(name + ".wav"));
    ASSERT_FALSE(expected.empty());
    // The same bytes are read once with seeking and once without, so the chunk walk has to work
    // going forwards alone.
    for (bool seekable : {true, false}) {
        WAVLoader loader;
        // release() gives up the test's hold on the file, so nothing in the test frees it after
        // this call.
        ASSERT_TRUE(loader.attach(memoryFile(bytes, seekable).release(), true));
        const Format f = formatOf(loader);
        // Bits per sample times channels gives bits per frame: 16 * 2 / 8 = 4 bytes for stereo16.
        const int frameBytes = sampleBits(f.type) * f.channels / 8;
        EXPECT_EQ(f.frames * frameBytes, static_cast<int64_t>(expected.size()));
        EXPECT_EQ(f.bytes, static_cast<int64_t>(expected.size()));
        // 8-bit files with an odd data size carry a pad byte that must not play.
        EXPECT_EQ(readAllNative(loader, frameBytes), expected) << name << " seekable " << seekable;
        EXPECT_EQ(loader.tell(), f.frames);
    }
}

TEST_P(WavFixture, OpensThroughTheFileSystem) {
    const std::string name = GetParam();
    IFile* file = FileSystem::instance().open(soundPath(name + ".wav"), 3);
    ASSERT_NE(file, nullptr);
    WAVLoader loader;
    ASSERT_TRUE(loader.attach(file, true));
    // The loader is opened by a full path but reports the bare file name.
    EXPECT_STREQ(loader.name(), (name + ".wav").c_str());
    const Format f = formatOf(loader);
    const int frameBytes = sampleBits(f.type) * f.channels / 8;
    EXPECT_EQ(readAllNative(loader, frameBytes), soxSamples(name));
}

// The base name doubles as the test's suffix, so it may hold letters, digits and underscores but
// no dot or dash.
INSTANTIATE_TEST_SUITE_P(SoxMade, WavFixture, ::testing::Values("mono8", "stereo8", "mono16", "stereo16"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Builds WAVE images chunk by chunk around real samples, to reach layouts that sox does not write.
// The samples are 16-bit stereo, hence the 4 bytes per frame used throughout.
class HandMadeWav : public ::testing::Test {
protected:
    void SetUp() override {
        samples = soxSamples("stereo16");
        format = pcmFormat(2, 44100, 16);
    }
    std::vector<uint8_t> samples;
    std::vector<uint8_t> format;
};

TEST_F(HandMadeWav, OddChunksLongFormatAndTrailingChunksReadOnlyTheData) {
    std::vector<uint8_t> bigFormat = format;
    // The body grows to 300 bytes, more than the loader keeps. The filler marks where its copy
    // stops.
    bigFormat.resize(300, 0x5A);
    std::vector<uint8_t> bytes = riffImage({{"junk", {1, 2, 3}},  // odd size, no pad byte
                                            {"fmt ", bigFormat},
                                            {"data", samples},
                                            {"LIST", std::vector<uint8_t>(64, 0x7F)}});
    WAVLoader loader;
    ASSERT_TRUE(loader.attach(memoryFile(bytes, true).release(), true));
    const Format f = formatOf(loader);
    EXPECT_EQ(f.type, kSampleS16LE);
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.rate, 44100);
    EXPECT_EQ(f.frames, static_cast<int64_t>(samples.size() / 4));
    // The block has room for more than the whole 300-byte body, so a smaller result comes from the
    // loader's own limit and not from the caller's size. Byte 247 is the last one copied and byte
    // 248 keeps the zero it started with.
    std::vector<uint8_t> block(400, 0);
    EXPECT_EQ(loader.formatBlock(block.data(), 400), WAVLoader::kMaxFormatBody);
    EXPECT_TRUE(std::equal(format.begin(), format.end(), block.begin()));
    EXPECT_EQ(block[247], 0x5A);
    EXPECT_EQ(block[248], 0);
    // Reading stops at the end of the data chunk; running on would append the 0x7F bytes of the
    // LIST chunk.
    EXPECT_EQ(readAllNative(loader, 4), samples);
}

TEST_F(HandMadeWav, SeekAndCloneReadTheSameFrames) {
    std::vector<uint8_t> bytes = riffImage({{"fmt ", format}, {"data", samples}});
    WAVLoader loader;
    ASSERT_TRUE(loader.attach(memoryFile(bytes, true).release(), true));
    EXPECT_EQ(loader.seek(1000), 1000);
    // seek answers with the frame it landed on. Targets out of range are clamped: a negative one
    // to 0, one past the end to the frame count.
    EXPECT_EQ(loader.seek(-5), 0);
    EXPECT_EQ(loader.seek(1 << 30), static_cast<int64_t>(samples.size() / 4));
    loader.seek(1234);
    std::unique_ptr<SoundLoader> copy(loader.clone());
    ASSERT_NE(copy, nullptr);
    // A clone starts at the position of its source, not at the beginning.
    EXPECT_EQ(copy->tell(), 1234);
    int16_t a[8], b[8];
    // Both read from frame 1234, one after the other. If the two shared a file position, the
    // second would get frames 1238 onwards and the comparison would fail.
    ASSERT_EQ(loader.readInterleaved(a, 4), 4);
    ASSERT_EQ(copy->readInterleaved(b, 4), 4);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
    EXPECT_EQ(std::memcmp(a, samples.data() + 1234 * 4, sizeof a), 0);
}

TEST_F(HandMadeWav, DataClaimingMoreThanTheFileIsCutToTheFile) {
    // The third field overrides the size written in the chunk header, while the body stays as it
    // is.
    std::vector<uint8_t> bytes = riffImage({{"fmt ", format}, {"data", samples, 0x7FFFFFF0}});
    WAVLoader loader;
    ASSERT_TRUE(loader.attach(memoryFile(bytes, true).release(), true));
    EXPECT_EQ(formatOf(loader).frames, static_cast<int64_t>(samples.size() / 4));
    EXPECT_EQ(readAllNative(loader, 4), samples);
}

// Each image breaks one rule of the layout or the format, and attach must answer false for it. The
// text beside each image names the case when a check fails.
TEST_F(HandMadeWav, ImpossibleLayoutsAndFormatsDoNotOpen) {
    // 14 bytes end just before the bits-per-sample field of a WAVE format, so the sample type
    // cannot be known.
    std::vector<uint8_t> shortFormat(format.begin(), format.begin() + 14);
    // Cut to 26 bytes further down: 12 of RIFF header and 8 of chunk header leave 6 bytes of the
    // format body. Among the other cases, a chunk size of 0xFFFFFFF8 plus its 8-byte header is
    // 2^32, which in 32-bit arithmetic adds 0 and would leave the walk on the same chunk for ever.
    const std::vector<uint8_t> formatOnly = riffImage({{"fmt ", format}});
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"data before fmt", riffImage({{"data", samples}, {"fmt ", format}})},
        {"fmt shorter than 16", riffImage({{"fmt ", shortFormat}, {"data", samples}})},
        {"no channels", riffImage({{"fmt ", pcmFormat(0, 44100, 16)}, {"data", samples}})},
        {"no rate", riffImage({{"fmt ", pcmFormat(2, 0, 16)}, {"data", samples}})},
        {"24-bit", riffImage({{"fmt ", pcmFormat(2, 44100, 24)}, {"data", samples}})},
        {"compressed with a short fmt", riffImage({{"fmt ", pcmFormat(2, 44100, 16, 0x166)}, {"data", samples}})},
        {"no data chunk", riffImage({{"fmt ", format}})},
        {"a chunk size that wraps the position", riffImage({{"fmt ", format}, {"junk", {}, 0xFFFFFFF8}, {"data", samples}})},
        {"a fmt size past the end", riffImage({{"fmt ", format, 0x7FFFFFFF}, {"data", samples}})},
        {"not WAVE", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}},
        {"cut in the fmt body", std::vector<uint8_t>(formatOnly.begin(), formatOnly.begin() + 26)},
    };
    for (const auto& [what, image] : cases) {
        // Declared before the loader, so the bytes outlive the loader and the file it was given.
        std::vector<uint8_t> bytes = image;
        WAVLoader loader;
        EXPECT_FALSE(loader.attach(memoryFile(bytes, true).release(), true)) << what;
    }
}

TEST(WavLoader, FourBitOpensButNoBufferTakesIt) {
    std::vector<uint8_t> bytes = riffImage({{"fmt ", pcmFormat(1, 8000, 4, 0x11)}, {"data", std::vector<uint8_t>(100, 0x12)}});
    WAVLoader loader;
    ASSERT_TRUE(loader.attach(memoryFile(bytes, true).release(), true));
    EXPECT_EQ(formatOf(loader).type, kSample4BitA);
    // Two 4-bit samples per byte in one channel: 100 bytes make 200 frames.
    EXPECT_EQ(formatOf(loader).frames, 200);
    auto file = memoryFile(bytes, true);
    Sound_Buffer sound;
    EXPECT_FALSE(sound.load(file.get()));
    EXPECT_FALSE(sound.isReady());
}

TEST(SoundLoaderChoice, FirstFourBytesChooseTheLoader) {
    // The arrays are exactly four bytes long, so the choice may not look any further. An unknown
    // tag gives null, and callers have to check for it.
    const uint8_t riff[4] = {'R', 'I', 'F', 'F'}, ogg[4] = {'O', 'g', 'g', 'S'}, other[4] = {'f', 'L', 'a', 'C'};
    std::unique_ptr<SoundLoader> a(createSoundLoader(riff)), b(createSoundLoader(ogg)), c(createSoundLoader(other));
    EXPECT_NE(dynamic_cast<WAVLoader*>(a.get()), nullptr);
    EXPECT_NE(dynamic_cast<OggLoader*>(b.get()), nullptr);
    EXPECT_EQ(c, nullptr);
}

TEST(OggLoaderTest, DecodesAsSoxDoesThroughSeekableAndStreamFiles) {
    std::vector<uint8_t> bytes = readBytes(soundPath("tones.ogg"));
    const std::vector<float> sox = readFloats(soundPath("tones.f32"));
    for (bool seekable : {true, false}) {
        OggLoader loader;
        ASSERT_TRUE(loader.attach(memoryFile(bytes, seekable).release(), true));
        const Format f = formatOf(loader);
        EXPECT_EQ(f.type, kSampleF32LE);
        EXPECT_EQ(f.channels, 2);
        EXPECT_EQ(f.rate, 44100);
        // The length of an Ogg stream stands in its last page. Without seeking it cannot be known
        // at the start, so the loader reports -1 instead of a guess.
        if (seekable) {
            EXPECT_EQ(f.frames, static_cast<int64_t>(sox.size() / 2));
            // Two channels of 4-byte floats make 8 bytes per frame.
            EXPECT_EQ(f.bytes, f.frames * 8);
        } else {
            EXPECT_EQ(f.frames, -1);
            EXPECT_EQ(f.bytes, -1);
        }
        expectCloseToSox(readAllOgg(loader, 2), sox);
    }
}

TEST(OggLoaderTest, SeekTellAndCloneFollowTheSameFrames) {
    std::vector<uint8_t> bytes = readBytes(soundPath("tones.ogg"));
    const std::vector<float> sox = readFloats(soundPath("tones.f32"));
    for (bool seekable : {true, false}) {
        OggLoader loader;
        ASSERT_TRUE(loader.attach(memoryFile(bytes, seekable).release(), true));
        if (seekable) {
            EXPECT_EQ(loader.seek(44100), 44100);
        } else {
            // The file cannot seek, so the loader gets to one second by decoding. A single call
            // must deliver all 44100 frames, though the decoder hands them out in far smaller
            // blocks.
            std::vector<float> skip(2 * 44100);
            void* planes[2] = {skip.data(), skip.data() + 44100};
            ASSERT_EQ(loader.readPlanar(planes, 44100), 44100);
        }
        EXPECT_EQ(loader.tell(), 44100);
        std::unique_ptr<SoundLoader> copy(loader.clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->tell(), 44100);
        // The original is read to its end before the clone begins. If they shared a decoder or a
        // file position, the clone would have nothing left to read.
        std::vector<float> a = readAllOgg(loader, 2);
        std::vector<float> b = readAllOgg(*static_cast<OggLoader*>(copy.get()), 2);
        EXPECT_EQ(a, b) << "seekable " << seekable;
        // Two floats per frame, so one second is skipped by 2 * 44100 values.
        expectCloseToSox(a, std::vector<float>(sox.begin() + 2 * 44100, sox.end()));
    }
}

// A stream that cannot seek goes back to its start by opening its file again by name, and the
// file may have changed on disk since: one that now holds a stream of other channels is not
// read, since the loader's readers sized their buffers by the channels it reported first.
TEST(OggLoaderTest, AStreamOpenedAgainByNameReadsOnlyAStreamOfTheSameFormat) {
    std::vector<uint8_t> mono = readBytes(soundPath("tone-mono.ogg"));
    const struct {
        const char* onDisk;
        bool readsAgain;
    } cases[] = {{"tone-mono.ogg", true}, {"tones.ogg", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.onDisk);
        OggLoader loader;
        // The memory file holds the mono stream but carries the path of the file on disk, so the
        // first pass decodes from memory and opening by name finds the other content.
        ASSERT_TRUE(loader.attach(memoryFile(mono, false, soundPath(c.onDisk)).release(), true));
        ASSERT_EQ(formatOf(loader).channels, 1);
        // Two planes whatever the loader reports, so a wrong channel count shows as a count.
        ASSERT_FALSE(readAllOgg(loader, 2).empty());
        // seek answers 0 in both cases, and the format keeps what was reported first. A refused
        // stream shows itself by the next read delivering no frames.
        EXPECT_EQ(loader.seek(0), 0);
        EXPECT_EQ(formatOf(loader).channels, 1);
        EXPECT_EQ(formatOf(loader).rate, 44100);
        EXPECT_EQ(readAllOgg(loader, 2).empty(), !c.readsAgain);
    }
}

// Amplitude of a tone (a whole number of cycles in the window) in one channel of interleaved
// samples, over frames [from, from + count).
float toneIn(const std::vector<float>& interleaved, int channels, int channel, int from, int count, float frequency) {
    // Correlates the window with a cosine and a sine of the wanted frequency. A tone of amplitude
    // A gives a vector of length A * count / 2 whatever its phase, hence the factor 2 / count.
    // Other tones cancel out when they too make whole cycles: in 4410 frames (0.1 s) that holds
    // for multiples of 10 Hz, so 440 Hz makes 44 cycles.
    double re = 0.0, im = 0.0;
    for (int i = 0; i < count; ++i) {
        const double phase = 2.0 * std::numbers::pi * frequency * i / 44100.0;
        const float v = interleaved[static_cast<size_t>(from + i) * static_cast<size_t>(channels) + static_cast<size_t>(channel)];
        re += v * std::cos(phase);
        im += v * std::sin(phase);
    }
    return static_cast<float>(2.0 * std::hypot(re, im) / count);
}

// A chained stream whose later link has other channels than its first: the later link's
// channels are placed by that link's own channel order onto the stream's speakers. Here a
// stereo link ("tones", 3 s) and then a 5.1 link (Vorbis order FL C FR RL RR LFE, each with a
// tone of its own): front left and right stay on their side, centre and LFE fold into both,
// the rears into their side, all below the stream's full scale.
TEST(OggLoaderTest, ALaterLinkOfOtherChannelsIsPlacedByItsOwnChannelOrder) {
    std::vector<uint8_t> bytes = readBytes(soundPath("tones.ogg"));
    const std::vector<uint8_t> surround = readBytes(soundPath("channels6.ogg"));
    // Ogg streams laid end to end form a chain, so plain concatenation is enough.
    bytes.insert(bytes.end(), surround.begin(), surround.end());
    for (bool seekable : {true, false}) {
        SCOPED_TRACE(seekable ? "seekable" : "stream");
        OggLoader loader;
        ASSERT_TRUE(loader.attach(memoryFile(bytes, seekable).release(), true));
        ASSERT_EQ(formatOf(loader).channels, 2);
        const std::vector<float> both = readAllOgg(loader, 2);
        // The first link is 132300 frames long, and tones are measured over 0.1 s.
        constexpr int kFirst = 3 * 44100, kWindow = 4410;
        ASSERT_GE(both.size(), static_cast<size_t>(2 * (kFirst + 44100)));
        // The first link as it was.
        EXPECT_GT(toneIn(both, 2, 0, 44100, kWindow, 440.0f), 0.1f);
        EXPECT_LT(toneIn(both, 2, 1, 44100, kWindow, 440.0f), 0.01f);
        EXPECT_GT(toneIn(both, 2, 1, 44100, kWindow, 550.0f), 0.1f);
        EXPECT_LT(toneIn(both, 2, 0, 44100, kWindow, 550.0f), 0.01f);
        // The second link: the tones of its channels in the WAVE order it was made in.
        const int at = kFirst + 8820;
        const float frontLeft = toneIn(both, 2, 0, at, kWindow, 600.0f);
        // The tolerances below are fractions of this level. Near zero they would shrink to nothing
        // and the comparisons would lose their meaning.
        ASSERT_GT(frontLeft, 0.02f);
        // A channel folded into another speaker is turned down by 3 dB, to about 0.707 of the
        // level a front channel keeps.
        const float folded = std::sqrt(0.5f) * frontLeft;
        const struct {
            const char* speaker;
            float tone, left, right;
            float tolerance;  // of frontLeft; the encoder keeps the LFE only roughly
        } expected[] = {{"front right", 800.0f, 0.0f, frontLeft, 0.1f},
                        {"centre", 1000.0f, folded, folded, 0.1f},
                        {"LFE", 200.0f, folded, folded, 0.3f},
                        {"back left", 1400.0f, folded, 0.0f, 0.1f},
                        {"back right", 1600.0f, 0.0f, folded, 0.1f}};
        EXPECT_LT(toneIn(both, 2, 1, at, kWindow, 600.0f), 0.02f * frontLeft);
        for (const auto& e : expected) {
            EXPECT_NEAR(toneIn(both, 2, 0, at, kWindow, e.tone), e.left, e.tolerance * frontLeft) << e.speaker;
            EXPECT_NEAR(toneIn(both, 2, 1, at, kWindow, e.tone), e.right, e.tolerance * frontLeft) << e.speaker;
        }
        float peak = 0.0f;
        // Looks at the second link alone. Left takes front left in full plus centre, LFE and back
        // left at 0.707 each: 0.3 * (1 + 3 * 0.707) could reach 0.94 without scaling, so the bound
        // below holds when the gains are scaled down together.
        for (size_t i = 2 * static_cast<size_t>(kFirst); i < both.size(); ++i) peak = std::max(peak, std::fabs(both[i]));
        // Every channel of the link at 0.3 of full scale: the fold keeps the sum below it.
        EXPECT_LT(peak, 0.35f);
    }
}

TEST(OggLoaderTest, GarbageAfterTheMagicDoesNotOpen) {
    // The tag is enough for the loader to be chosen, so the failure has to come from attach. A
    // loader that did not open must still answer format and tell, with zeros.
    std::vector<uint8_t> bytes = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    OggLoader loader;
    EXPECT_FALSE(loader.attach(memoryFile(bytes, true).release(), true));
    EXPECT_EQ(formatOf(loader).channels, 0);
    EXPECT_EQ(loader.tell(), 0);
}

namespace {

// The CRC of an Ogg page: polynomial 0x04C11DB7, not reflected, computed with its own field as 0.
uint32_t oggCrc(const uint8_t* bytes, size_t size) {
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        // Each byte enters at the top and bits leave from the top, as fits a CRC that is not
        // reflected. There is no final inversion.
        crc ^= static_cast<uint32_t>(bytes[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Writes the low byte first whatever the host's order: 0x12345678 becomes 78 56 34 12.
void putLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// tones.ogg with the rate of its identification header (the first page's only packet)
// replaced, and that page's CRC made right again.
std::vector<uint8_t> oggAtRate(uint32_t rate) {
    std::vector<uint8_t> bytes = readBytes(soundPath("tones.ogg"));
    // Byte 26 of an Ogg page counts its segments, and a table with one length byte for each
    // follows the 27-byte header. The page size is header, table and the sum of these lengths.
    const size_t segments = bytes[26];
    size_t pageSize = 27 + segments;
    for (size_t i = 0; i < segments; ++i) pageSize += bytes[27 + i];
    // In the packet the rate follows the type byte, the 6 letters "vorbis", 4 bytes of version and
    // 1 of channels: offset 12.
    putLe32(&bytes[27 + segments + 12], rate);
    // The checksum is defined over the page with its own field zeroed, so this has to come after
    // the rate is changed and before the sum is taken.
    putLe32(&bytes[22], 0);
    putLe32(&bytes[22], oggCrc(bytes.data(), pageSize));
    return bytes;
}

}  // namespace

TEST(SoundLoaderRate, RatesTheDeviceCannotPlayAreRefusedWithALogLine) {
    const std::vector<int16_t> samples(2000, 1000);
    const struct {
        uint32_t rate;
        bool loads;
    } cases[] = {{999, false}, {1000, true}, {48000, true}, {200000, true}, {200001, false}, {2000000000, false}};
    // The table takes both sides of each limit: 1000 and 200000 Hz load, 999 and 200001 do not.
    // Both loaders must keep the same range.
    for (const auto& c : cases) {
        for (const bool ogg : {false, true}) {
            std::vector<uint8_t> bytes = ogg ? oggAtRate(c.rate) : wav16(samples, 1, static_cast<int>(c.rate));
            std::unique_ptr<SoundLoader> loader(createSoundLoader(bytes.data()));
            ASSERT_NE(loader, nullptr);
            testing::internal::CaptureStdout();
            const bool attached = loader->attach(memoryFile(bytes, true, "odd-rate.snd").release(), true);
            const std::string log = testing::internal::GetCapturedStdout();
            const std::string what = std::string(ogg ? "Ogg" : "WAV") + " at " + std::to_string(c.rate) + " Hz";
            EXPECT_EQ(attached, c.loads) << what;
            // Checks both directions: a refused rate must leave the line in the log, and an
            // accepted one must not.
            EXPECT_EQ(log.find("odd-rate.snd refused: sample rate " + std::to_string(c.rate) + " Hz") != std::string::npos,
                      !c.loads)
                << what << ": " << log;
            // Nothing gets as far as a device buffer.
            Sound_Buffer sound;
            // googletest allows one capture of stdout at a time, so the first had to be closed
            // before this one. It just keeps the repeated refusal out of the test output.
            testing::internal::CaptureStdout();
            EXPECT_EQ(sound.load(memoryFile(bytes, true).get()), c.loads) << what;
            testing::internal::GetCapturedStdout();
            if (!attached) continue;
            const Format f = formatOf(*loader);
            EXPECT_EQ(f.rate, static_cast<int>(c.rate)) << what;
            // Room for two channels: the Ogg fills it and the mono WAVE uses half.
            std::vector<float> frames(2 * 256);
            EXPECT_EQ(loader->readInterleavedAs(frames.data(), 256, kSampleF32LE), 256) << what;
        }
    }
}

TEST(SoundBufferLoad, StreamSourceIsBufferedWholeAndTiny) {
    std::vector<uint8_t> ogg = readBytes(soundPath("tones.ogg"));
    // The reference is interleaved stereo, two floats per frame.
    const int64_t frames = static_cast<int64_t>(readFloats(soundPath("tones.f32")).size() / 2);
    // Without seeking the loader reports a length of -1, so the whole sound has to be collected
    // without knowing its size beforehand.
    for (bool seekable : {true, false}) {
        auto file = memoryFile(ogg, seekable);
        Sound_Buffer sound;
        ASSERT_TRUE(sound.load(file.get()));
        EXPECT_TRUE(sound.isReady());
        EXPECT_EQ(sound.frames(), frames);
        EXPECT_EQ(sound.channels(), 2);
        EXPECT_FALSE(sound.streams());
    }
    // Three bytes are fewer than the four that choose a loader, so load must refuse before any
    // choice is made.
    std::vector<uint8_t> tiny = {'O', 'g', 'g'};
    auto file = memoryFile(tiny, true);
    Sound_Buffer sound;
    EXPECT_FALSE(sound.load(file.get()));
    EXPECT_FALSE(sound.load(nullptr));
}

// The file is destroyed at the end of the inner scope, so whatever the sound reads afterwards
// comes from its own clone. The bytes are declared outside that scope and outlive the sound.
TEST(SoundBufferLoad, OpenStreamKeepsItsOwnCloneOfTheFile) {
    std::vector<uint8_t> wav = readBytes(soundPath("mono16.wav"));
    Sound_Buffer sound;
    {
        auto file = memoryFile(wav, true);
        ASSERT_TRUE(sound.openStream(file.get()));
    }
    EXPECT_TRUE(sound.streams());
    // A streamed sound has no decoded buffer, so isReady stays false although it opened. streams()
    // is what tells it from a sound that failed to load.
    EXPECT_FALSE(sound.isReady());
    EXPECT_EQ(sound.frames(), 22050);
    EXPECT_EQ(sound.sampleRate(), 44100);
}

// One voice plays at most eight channels, and a sound no voice can take would hold its mixer
// slot for ever: it is refused where it loads, decoded or streamed.
TEST(SoundBufferLoad, MoreChannelsThanOneVoiceTakesAreRefusedWithALogLine) {
    // 8 and 9 stand on either side of the limit. Both ways of opening are tried, since each has to
    // refuse by itself.
    for (const int channels : {1, 8, 9, 64}) {
        std::vector<uint8_t> wav = wav16(std::vector<int16_t>(static_cast<size_t>(channels) * 100, 1000), channels, 22050);
        for (const bool streamed : {false, true}) {
            const std::string what = std::to_string(channels) + (streamed ? " channels streamed" : " channels decoded");
            auto file = memoryFile(wav, true, "wide.wav");
            Sound_Buffer sound;
            testing::internal::CaptureStdout();
            const bool opened = streamed ? sound.openStream(file.get()) : sound.load(file.get());
            const std::string log = testing::internal::GetCapturedStdout();
            EXPECT_EQ(opened, channels <= 8) << what;
            EXPECT_EQ(log.find("wide.wav refused: " + std::to_string(channels) + " channels") != std::string::npos,
                      channels > 8)
                << what << ": " << log;
            // A refused stream must not leave the sound claiming that it streams.
            if (!opened) {
                EXPECT_FALSE(sound.streams()) << what;
            }
        }
    }
}

namespace {

// tones.ogg with the granule position of its last page, the length libvorbisfile reports,
// replaced, and that page's CRC made right again.
std::vector<uint8_t> oggClaiming(uint64_t frames) {
    std::vector<uint8_t> bytes = readBytes(soundPath("tones.ogg"));
    size_t last = 0;
    // Keeps the position of the last match, which is where the final page starts. The bound leaves
    // room for the four bytes compared.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], "OggS", 4) == 0) last = i;
    const size_t segments = bytes[last + 26];
    size_t pageSize = 27 + segments;
    for (size_t i = 0; i < segments; ++i) pageSize += bytes[last + 27 + i];
    // The granule position takes 8 bytes from offset 6 of the page, low byte first.
    for (int i = 0; i < 8; ++i) bytes[last + 6 + i] = static_cast<uint8_t>(frames >> (8 * i));
    putLe32(&bytes[last + 22], 0);
    putLe32(&bytes[last + 22], oggCrc(bytes.data() + last, pageSize));
    return bytes;
}

}  // namespace

// An Ogg stream's length is only what its last page claims. Decoded whole, the sound keeps the
// frames the stream delivers: a false claim costs neither memory nor a tail of silence.
TEST(SoundBufferLoad, AnOggClaimingMoreFramesThanItHoldsKeepsTheFramesItDelivers) {
    const uint64_t length = readFloats(soundPath("tones.f32")).size() / 2;
    const struct {
        const char* what;
        // The largest claim, 2^40 frames at 8 bytes each, would be 8 TiB, so a load that reserved
        // memory by the claim could not succeed.
        uint64_t claim;
    } cases[] = {{"its own length", length}, {"ten times its length", length * 10}, {"more than any buffer holds", uint64_t{1} << 40}};
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = oggClaiming(c.claim);
        OggLoader loader;
        ASSERT_TRUE(loader.attach(memoryFile(bytes, true).release(), true)) << c.what;
        // The loader passes the claim on unchanged, so the frame count it reports is a hint and
        // not a size to rely on.
        ASSERT_EQ(formatOf(loader).frames, static_cast<int64_t>(c.claim)) << c.what;
        // What a reader gets to the end of the stream (past a claim beyond it, the last block
        // is not cut to the claim).
        const int64_t delivered = static_cast<int64_t>(readAllOgg(loader, 2).size() / 2);
        ASSERT_LE(delivered, static_cast<int64_t>(length + 4096)) << c.what;
        auto file = memoryFile(bytes, true);
        Sound_Buffer sound;
        ASSERT_TRUE(sound.load(file.get())) << c.what;
        EXPECT_TRUE(sound.isReady()) << c.what;
        // Compared with what a reader received rather than with the claim or the reference length,
        // because the uncut last block may add some frames.
        EXPECT_EQ(sound.frames(), delivered) << c.what;
    }
}
