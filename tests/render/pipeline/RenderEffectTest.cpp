// The effect base: the parameter table, setting values by name, and the factory's names.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "LogCapture.h"
#include "render/effects/RenderEffect.h"

namespace Tolm_render::Test {
namespace {

// Registers one parameter of each of five kinds, each bound to a public field, so a test sets a
// value by name through the table and reads the result straight from the field.
class TableEffect : public RenderEffect {
public:
    TableEffect() : RenderEffect("Table") {
        addColorParam("Color", color);
        addFloatParam("Strength", &strength, 0.0f, 2.0f, 0.1f);
        addIntParam("Steps", &steps, 1, 8);
        addBoolParam("Enabled", &enabled);
        addTextureParam("Mask", &mask);
    }
    // Adds count float parameters named Extra0, Extra1 and so on. The names live in members, so
    // the pointers given to the table stay valid as long as the effect; count must not pass 16,
    // the size of both arrays.
    void fill(int count) {
        for (int i = 0; i < count; ++i) {
            names[i] = "Extra" + std::to_string(i);
            addFloatParam(names[i].c_str(), &extra[i], 0, 1, 0.1f);
        }
    }
    float color[3] = {0, 0, 0};
    float strength = 1.0f;
    int32_t steps = 1;
    bool enabled = false;
    uintptr_t mask = 0;
    std::string names[16];
    float extra[16] = {};
};

TEST(RenderEffect, SetValueConvertsByParameterType) {
    struct Case {
        const char* name;
        float x;
        float expected;
    };
    // Integers drop the fraction towards zero, so -1.5 gives -1 and not -2, and that -1 also stays
    // although the parameter's minimum is 1. For a bool, anything but zero counts as true, however
    // small.
    const Case cases[] = {
        {"Steps", 3.9f, 3.0f},         {"Steps", -1.5f, -1.0f},  {"Enabled", 0.0001f, 1.0f},
        {"Enabled", 0.0f, 0.0f},       {"Strength", 7.5f, 7.5f},  // above its max, kept
        {"strength", 0.25f, 1.0f},  // names are case-sensitive: nothing changes
    };
    for (const Case& c : cases) {
        // A fresh effect for each row, so the misspelt name is checked against the untouched
        // default of 1.0.
        TableEffect effect;
        effect.setValue(c.name, c.x, 0, 0, 99.0f);
        const float got = std::string(c.name) == "Steps"     ? static_cast<float>(effect.steps)
                          : std::string(c.name) == "Enabled" ? (effect.enabled ? 1.0f : 0.0f)
                                                             : effect.strength;
        EXPECT_EQ(got, c.expected) << c.name << " " << c.x;
    }
    TableEffect effect;
    // A colour takes three of the four values. A fourth write would run past the array into
    // strength, which the last check expects to be still 1.0.
    effect.setValue("Color", 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(effect.color[0], 0.1f);
    EXPECT_EQ(effect.color[1], 0.2f);
    EXPECT_EQ(effect.color[2], 0.3f);
    effect.setValue("Mask", 5.0f, 0, 0, 0);  // a texture takes no value
    EXPECT_EQ(effect.mask, 0u);
    effect.setTexture("Strength", nullptr);  // not a texture parameter
    EXPECT_EQ(effect.strength, 1.0f);
}

// A property file can say "nan" where a number belongs, and a model's effect node can hold any
// float, infinities too; the setting keeps its value rather than carrying them into the
// shaders, while any finite number, in range or not, is still stored.
TEST(RenderEffect, NonFiniteNumbersLeaveFloatSettingsAlone) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TableEffect effect;
    effect.setValue("Color", 0.1f, 0.2f, 0.3f, 0);
    effect.setValue("Strength", 1.5f, 0, 0, 0);
    effect.setValue("Strength", nan, 0, 0, 0);
    EXPECT_EQ(effect.strength, 1.5f);
    // Puts the NaN in each component in turn. The two finite values beside it must be refused as
    // well: {0.7, NaN, 0.9} leaves 0.1, 0.2, 0.3, not a mix of old and new.
    for (int component = 0; component < 3; ++component) {
        float rgb[3] = {0.7f, 0.8f, 0.9f};
        rgb[component] = nan;
        effect.setValue("Color", rgb[0], rgb[1], rgb[2], 0);
        EXPECT_EQ(effect.color[0], 0.1f) << component;
        EXPECT_EQ(effect.color[1], 0.2f) << component;
        EXPECT_EQ(effect.color[2], 0.3f) << component;
    }
    const float infinity = std::numeric_limits<float>::infinity();
    effect.setValue("Strength", -infinity, 0, 0, 0);
    EXPECT_EQ(effect.strength, 1.5f);
    effect.setValue("Color", 0.7f, infinity, 0.9f, 0);
    EXPECT_EQ(effect.color[1], 0.2f);
    // Close to the lowest finite float and far below the parameter's minimum of 0, yet stored as
    // it is.
    effect.setValue("Strength", -3.4e38f, 0, 0, 0);
    EXPECT_EQ(effect.strength, -3.4e38f);

    for (const char* name : {"Fog", "Ambient", "SSAO", "Glow", "Blur", "MotionBlur", "MotionBlur2", "ColorCorrection",
                             "DepthOfField"}) {
        RenderEffect* real = createEffect(name);
        ASSERT_NE(real, nullptr) << name;
        // Walks all the table's slots and skips those that hold neither a float nor a colour.
        for (const EffectParam* param = real->params(); param < real->params() + RenderEffect::kParamCount; ++param) {
            if (param->type != EffectParam::kFloat && param->type != EffectParam::kColor) continue;
            const auto* value = static_cast<const float*>(param->value);
            const int count = param->type == EffectParam::kColor ? 3 : 1;
            float before[3] = {};
            // The value pointer leads to the live setting, so the starting numbers are copied
            // before setValue can touch them.
            std::copy(value, value + count, before);
            for (const float bad : {nan, infinity, -infinity}) {
                real->setValue(param->name, bad, bad, bad, bad);
                for (int i = 0; i < count; ++i)
                    EXPECT_EQ(value[i], before[i]) << name << " " << param->name << " " << i << " " << bad;
            }
        }
        delete real;
    }
}

TEST(RenderEffect, TableHoldsSixteenAndLogsTheSeventeenth) {
    TableEffect effect;  // five parameters
    LogCapture log;
    // Five parameters and twelve more make seventeen: Extra10 takes the sixteenth slot and Extra11
    // finds none.
    effect.fill(12);
    const std::string text = log.text();
    EXPECT_NE(effect.findParam("Extra10"), nullptr);
    EXPECT_EQ(effect.findParam("Extra11"), nullptr);
    EXPECT_NE(text.find("Table"), std::string::npos) << text;
    EXPECT_NE(text.find("Extra11"), std::string::npos) << text;
    // The overflow must leave earlier entries intact. The integer's limits are read back as
    // floats, with a step of 1 that addIntParam was not given.
    EXPECT_EQ(effect.findParam("Strength")->type, EffectParam::kFloat);
    EXPECT_EQ(effect.findParam("Steps")->max, 8.0f);
    EXPECT_EQ(effect.findParam("Steps")->step, 1.0f);
}

TEST(RenderEffect, FactoryKnowsOnlyTheExactNames) {
    // A trailing space, another case, an empty name and an unknown one each give null.
    for (const char* name : {"Ambient ", "fog", "", "Bloom"}) EXPECT_EQ(createEffect(name), nullptr) << name;
    EXPECT_EQ(createEffect(nullptr), nullptr);
}

}  // namespace
}  // namespace Tolm_render::Test

#include "render/DeferredRelease.h"

namespace Tolm_render::Test {
namespace {

TEST(RenderEffect, ReleasedEffectLivesUntilTheFrameInFlightIsDone) {
    // The destructor reports through a reference to the test's local flag, which can still be read
    // once the object is gone.
    struct Dying : RenderEffect {
        explicit Dying(bool& destroyed) : RenderEffect("Dying"), destroyed_(destroyed) {}
        ~Dying() override { destroyed_ = true; }
        bool& destroyed_;
    };
    bool destroyed = false;
    deferredReleaseNextFrame();  // a queue listing the effect is being drawn
    deferredRelease(new Dying(destroyed));
    EXPECT_FALSE(destroyed);
    // Stops at the first finished frame that destroys the effect; it may take up to three, so the
    // exact delay is not fixed here.
    for (int frame = 0; frame < 3 && !destroyed; ++frame) deferredReleaseFrameDone();
    EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace Tolm_render::Test
