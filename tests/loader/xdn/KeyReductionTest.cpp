// Key reduction strategies: every reduced channel must reproduce every frame within the
// tolerance. The checks below measure that with their own interpolation, not the library's.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "loader/reduce/LinearMethod.h"

namespace {

using Tolm::KeyChannel;
using Tolm::KeyWeights;
using Tolm::ReducedKeys;

// Floats per frame for a channel, and so the stride into both the samples and ReducedKeys::values;
// a value other than Scale or Translation counts as a quaternion of four.
int components(KeyChannel channel) {
    return channel == KeyChannel::Scale ? 1 : channel == KeyChannel::Translation ? 3 : 4;
}

// Error of the keys against every frame, measured as the reduction promises: linear
// interpolation (normalised, short way round for quaternions); unweighted errors are the
// largest component difference, weighted ones |ds| * w, the distance, and angle * w.
double worstError(KeyChannel channel, const std::vector<float>& samples, const ReducedKeys& keys,
                  const std::vector<float>* weights) {
    const int c = components(channel);
    double worst = 0.0;
    // Writing k + 1 < size keeps an empty key list from wrapping the unsigned count. With fewer
    // than two keys there is no span to measure and the result is 0, so a caller has to check for
    // keys first.
    for (std::size_t k = 0; k + 1 < keys.frames.size(); ++k) {
        const int lo = keys.frames[k], hi = keys.frames[k + 1];
        const float* a = &keys.values[k * static_cast<std::size_t>(c)];
        const float* b = &keys.values[(k + 1) * static_cast<std::size_t>(c)];
        double sign = 1.0;
        if (channel == KeyChannel::Rotation && a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3] < 0) sign = -1.0;
        // Key frames reproduce their own sample exactly.
        for (int f = lo + 1; f < hi; ++f) {
            const double t = static_cast<double>(f - lo) / (hi - lo);
            double r[4] = {};
            double length = 0.0;
            for (int i = 0; i < c; ++i) {
                r[i] = a[i] + (sign * b[i] - a[i]) * t;
                length += r[i] * r[i];
            }
            // A straight blend of two unit quaternions is shorter than 1: halfway between two at
            // right angles it is about 0.707. It is scaled back to unit length before it is
            // compared.
            if (channel == KeyChannel::Rotation)
                for (double& v : r) v /= std::sqrt(length);
            const float* v = &samples[static_cast<std::size_t>(f * c)];
            const double w = weights ? (*weights)[static_cast<std::size_t>(f)] : 1.0;
            double error = 0.0;
            // Without weights a rotation is compared component by component, so a sample of
            // opposite sign to the blend counts as a large error although it is the same rotation.
            if (!weights || channel == KeyChannel::Scale) {
                for (int i = 0; i < c; ++i) error = std::max(error, std::fabs(r[i] - v[i]));
                error *= w;
            } else if (channel == KeyChannel::Translation) {
                for (int i = 0; i < c; ++i) error += (r[i] - v[i]) * (r[i] - v[i]);
                error = std::sqrt(error);
            } else {
                // The rotation angle between r and v, 2 acos(|r . v|), in a form that keeps
                // its digits for small angles.
                double dot = 0.0, apart = 0.0, together = 0.0;
                for (int i = 0; i < 4; ++i) dot += r[i] * v[i];
                const double side = dot < 0 ? -1.0 : 1.0;
                for (int i = 0; i < 4; ++i) {
                    apart += (r[i] - side * v[i]) * (r[i] - side * v[i]);
                    together += (r[i] + side * v[i]) * (r[i] + side * v[i]);
                }
                // For unit quaternions an angle t apart as vectors, the two lengths are 2 sin(t /
                // 2) and 2 cos(t / 2), so atan2 yields t / 2. The rotation angle is 2t, hence the
                // factor 4.
                error = 4.0 * std::atan2(std::sqrt(apart), std::sqrt(together)) * w;
            }
            worst = std::max(worst, error);
        }
    }
    return worst;
}

// A random walk with occasional jumps and still stretches; rotations are unit quaternions
// whose sign flips now and then (the same rotation either way).
std::vector<float> randomTrack(KeyChannel channel, int frames, std::mt19937& rng) {
    std::normal_distribution<float> step(0.0f, 0.05f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int c = components(channel);
    std::vector<float> out;
    std::vector<float> value(static_cast<std::size_t>(c), 0.0f), velocity(static_cast<std::size_t>(c), 0.0f);
    // Scale starts at 1 and a rotation at (1, 0, 0, 0). A rotation starting at zero would be
    // divided by a zero length if the first frame's roll kept it still.
    if (channel != KeyChannel::Translation) value[0] = 1.0f;
    for (int f = 0; f < frames; ++f) {
        // One roll per frame serves all components: below 0.05 they all stop, above 0.97 they all
        // jump. A jump moves the value but not the velocity, so the walk goes on from the new
        // place at its old speed.
        const float roll = unit(rng);
        for (int i = 0; i < c; ++i) {
            if (roll < 0.05f) {
                velocity[static_cast<std::size_t>(i)] = 0.0f;
            } else {
                velocity[static_cast<std::size_t>(i)] += step(rng) * 0.2f;
            }
            value[static_cast<std::size_t>(i)] += velocity[static_cast<std::size_t>(i)] + (roll > 0.97f ? step(rng) * 10 : 0.0f);
        }
        std::vector<float> sample = value;
        if (channel == KeyChannel::Rotation) {
            float length = 0.0f;
            for (float v : sample) length += v * v;
            length = std::sqrt(length);
            const float sign = unit(rng) < 0.1f ? -1.0f : 1.0f;
            for (float& v : sample) v = v / length * sign;
        }
        out.insert(out.end(), sample.begin(), sample.end());
    }
    return out;
}

// One of each strategy behind the common base, so that a test can put the same samples through all
// three. A null weights pointer picks the unweighted constructors; otherwise weights holds a row
// per node with an entry per frame.
struct Strategies {
    explicit Strategies(const KeyWeights* weights) {
        if (weights) {
            all.push_back(std::make_unique<Tolm::Method1>(weights));
            all.push_back(std::make_unique<Tolm::Method2>(weights));
            all.push_back(std::make_unique<Tolm::Method3>(weights));
        } else {
            all.push_back(std::make_unique<Tolm::Method1>());
            all.push_back(std::make_unique<Tolm::Method2>());
            all.push_back(std::make_unique<Tolm::Method3>());
        }
    }
    std::vector<std::unique_ptr<Tolm::LinearMethod>> all;
};

// The ASSERT lines return from this helper only, not from the calling test; they keep front(),
// back() and the value indexing below from reading an empty or short vector.
void expectValidKeys(const std::vector<float>& samples, KeyChannel channel, int frames, const ReducedKeys& keys) {
    ASSERT_GE(keys.frames.size(), 2u);
    EXPECT_EQ(keys.frames.front(), 0);
    EXPECT_EQ(keys.frames.back(), frames - 1);
    const auto c = static_cast<std::size_t>(components(channel));
    ASSERT_EQ(keys.values.size(), keys.frames.size() * c);
    for (std::size_t k = 0; k < keys.frames.size(); ++k) {
        if (k > 0) {
            EXPECT_LT(keys.frames[k - 1], keys.frames[k]);
        }
        for (std::size_t i = 0; i < c; ++i)
            EXPECT_EQ(keys.values[k * c + i], samples[keys.frames[k] * c + i]) << "key values are the samples";
    }
}

// The fixed seed makes runs repeatable: 150 rounds of 3 channels, each with and without weights
// through 3 strategies, make 2700 reductions.
TEST(KeyReduction, EveryReducedTrackReproducesEveryFrameWithinTolerance) {
    std::mt19937 rng(1234);
    // Four is the shortest length drawn, because channels of three frames come back without keys,
    // which the assertion below would report as a failure.
    std::uniform_int_distribution<int> frameCount(4, 240);
    std::uniform_real_distribution<float> toleranceRange(0.001f, 0.2f);
    std::uniform_real_distribution<float> weightRange(0.5f, 20.0f);
    for (int round = 0; round < 150; ++round) {
        for (KeyChannel channel : {KeyChannel::Scale, KeyChannel::Translation, KeyChannel::Rotation}) {
            const int frames = frameCount(rng);
            const std::vector<float> samples = randomTrack(channel, frames, rng);
            const float tolerance = toleranceRange(rng);
            // The track is reduced as node 1, so its weights go in row 1 and row 0 stays empty.
            KeyWeights weights(2);
            for (int f = 0; f < frames; ++f) weights[1].push_back(weightRange(rng));
            for (bool weighted : {false, true}) {
                Strategies strategies(weighted ? &weights : nullptr);
                for (const auto& method : strategies.all) {
                    ReducedKeys keys;
                    method->reduce(channel, tolerance, 1, samples.data(), frames, keys);
                    SCOPED_TRACE(testing::Message() << "round " << round << " channel " << static_cast<int>(channel)
                                                    << " weighted " << weighted << " frames " << frames);
                    ASSERT_FALSE(keys.frames.empty()) << "a strategy's own result failed its verification";
                    expectValidKeys(samples, channel, frames, keys);
                    // The slack covers rounding differences between this double-precision
                    // measurement and the library's own arithmetic: a tolerance of 0.2 lets
                    // through 0.200021.
                    EXPECT_LE(worstError(channel, samples, keys, weighted ? &weights[1] : nullptr), tolerance * 1.0001 + 1e-6);
                }
            }
        }
    }
}

TEST(KeyReduction, ShortChannelsStayPerFrameAndStillOnesReduceToTheirEnds) {
    Strategies strategies(nullptr);
    const std::vector<float> three = {1.0f, 2.0f, 3.0f};
    const std::vector<float> still = {0.5f, 0.5f, 0.5f, 0.5f};
    std::vector<float> line;
    for (int f = 0; f < 50; ++f) line.push_back(2.0f + 0.25f * static_cast<float>(f));
    for (const auto& method : strategies.all) {
        ReducedKeys keys;
        EXPECT_EQ(method->reduce(KeyChannel::Scale, 0.01f, 0, three.data(), 3, keys), 0);
        EXPECT_TRUE(keys.frames.empty());

        // Four equal samples show that an error equal to the tolerance, here 0, is accepted. The
        // saving is 16 bytes less 2 keys of 4 + 2 bytes, so 4.
        EXPECT_GT(method->reduce(KeyChannel::Scale, 0.0f, 0, still.data(), 4, keys), 0);
        EXPECT_EQ(keys.frames, (std::vector<std::uint16_t>{0, 3}));

        EXPECT_GT(method->reduce(KeyChannel::Scale, 0.001f, 0, line.data(), 50, keys), 0);
        EXPECT_EQ(keys.frames, (std::vector<std::uint16_t>{0, 49}));
    }
}

TEST(KeyReduction, SavingCountsSixteenBitFramesPerKey) {
    // 10 translation samples of 12 bytes become 3 keys of 12 + 2 bytes: 120 - 42.
    std::vector<float> samples;
    for (int f = 0; f < 10; ++f) {
        // x climbs from 0 to 4 at frame 4 and falls to -1 at frame 9, so the peak is the one inner
        // key that is needed.
        const float x = f <= 4 ? static_cast<float>(f) : static_cast<float>(8 - f);
        samples.insert(samples.end(), {x, 0.0f, 0.0f});
    }
    Strategies strategies(nullptr);
    for (const auto& method : strategies.all) {
        ReducedKeys keys;
        EXPECT_EQ(method->reduce(KeyChannel::Translation, 0.001f, 0, samples.data(), 10, keys), 120 - 3 * 14);
        EXPECT_EQ(keys.frames, (std::vector<std::uint16_t>{0, 4, 9}));
    }
}

TEST(KeyReduction, RotationsThatFlipSignInterpolateTheShortWayAndMeasureTheAngle) {
    // A steady turn about z, with every other sample negated (the same rotations).
    constexpr int kFrames = 40;
    std::vector<float> samples;
    for (int f = 0; f < kFrames; ++f) {
        const float half = 0.01f * static_cast<float>(f);
        const float sign = f % 2 == 0 ? 1.0f : -1.0f;
        samples.insert(samples.end(), {sign * std::cos(half), 0.0f, 0.0f, sign * std::sin(half)});
    }
    // With weights of 1 the tolerance is an angle of 0.05 radians. The last sample, frame 39, is
    // negated, so the end keys have a negative dot product and only the short way round fits. The
    // blend does not turn at a quite steady rate, but strays by only about 0.002 radians here, so
    // two keys are enough.
    KeyWeights weights(1, std::vector<float>(kFrames, 1.0f));
    Strategies strategies(&weights);
    for (const auto& method : strategies.all) {
        ReducedKeys keys;
        EXPECT_GT(method->reduce(KeyChannel::Rotation, 0.05f, 0, samples.data(), kFrames, keys), 0);
        EXPECT_EQ(keys.frames, (std::vector<std::uint16_t>{0, kFrames - 1}));
    }
}

}  // namespace
