#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "RoadSettings.h"

namespace {

using Lines = std::vector<std::string>;

const Lines kShipped = {"1280", "720", "NO_CONSOL", "ADITIONAL_SHADOWS_ON"};

struct SettingsCase {
    const char* name;
    Lines shipped;
    Lines settings;
    Lines played;
    Lines unmatched;
    bool extraShadows;
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

const SettingsCase kCases[] = {
    {"AsShipped", kShipped, {}, {"800", "800", "NO_CONSOL", "ADITIONAL_SHADOWS_ON"}, {}, true},
    {"ShadowsLeftOut", kShipped, {"-ADITIONAL_SHADOWS_ON"}, {"800", "800", "NO_CONSOL"}, {}, false},
    {"OneMoreLine", kShipped, {"SOUND_COMPRESSOR_INFO"},
     {"800", "800", "NO_CONSOL", "ADITIONAL_SHADOWS_ON", "SOUND_COMPRESSOR_INFO"}, {}, true},
    // A line to leave out that is not there: a slip in the road's own setting, or the shipped
    // line renamed. The game would play with the shadows on while the road meant them off.
    {"MisspeltLineToLeaveOut", kShipped, {"-ADITIONAL_SHADOW_ON"}, {"800", "800", "NO_CONSOL", "ADITIONAL_SHADOWS_ON"},
     {"-ADITIONAL_SHADOW_ON"}, true},
    {"ShippedLineRenamed", {"1280", "720", "NO_CONSOL", "ADDITIONAL_SHADOWS_ON"}, {"-ADITIONAL_SHADOWS_ON", "-NO_CONSOL"},
     {"800", "800", "ADDITIONAL_SHADOWS_ON"}, {"-ADITIONAL_SHADOWS_ON"}, false},
    // The game reads the setting with its spaces taken out.
    {"ShadowsWithSpaces", {"1280", "720", " ADITIONAL_SHADOWS_ON\t"}, {}, {"800", "800", " ADITIONAL_SHADOWS_ON\t"}, {},
     true},
};

class Settings : public testing::TestWithParam<SettingsCase> {};

TEST_P(Settings, WrittenAsTheRoadAsks) {
    const SettingsCase& c = GetParam();
    const XRoad::RoadSettings played = XRoad::roadSettings(c.shipped, 800, 800, c.settings);
    EXPECT_EQ(played.lines, c.played);
    EXPECT_EQ(played.unmatched, c.unmatched);
    EXPECT_EQ(XRoad::extraShadowsOn(played.lines), c.extraShadows);
}

INSTANTIATE_TEST_SUITE_P(Road, Settings, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

}  // namespace
