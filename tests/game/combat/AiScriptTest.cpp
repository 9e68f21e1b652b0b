/*
 * Loads short AI scripts from an in-memory archive and checks the transitions, commands, log lines
 * and errors that come out. Each test passes its text to loadScript, which returns the script, the
 * clip map as the load left it and the error, if there was one, and puts the captured log into a
 * shared string. A header line gives the state and parameters for the transition lines after it.
 * The cases also pin down what is tolerated with a default, what costs a single command and what
 * fails the whole load.
 */
#include <gtest/gtest.h>

#include "CombatFixtures.h"
#include "engine/core/Log.h"
#include "game/combat/ai/AiScript.h"

namespace {

// A frame file's clip map: the fixed four, then SHOOT 4, SHOT 5, WALK 6, IDLE 7.
ClipIndex modelClips() {
    // Clip 0 is also the number an unknown name is entered with, so by number alone a misspelt
    // clip looks like _START. The empty name has an entry of its own, which an empty target
    // resolves to.
    return {{"_START", 0}, {"_INSTANT", 1}, {"", 2}, {"__NULL__", 3},
            {"SHOOT", 4},  {"SHOT", 5},     {"WALK", 6}, {"IDLE", 7}};
}

// The load may add names to clips, so each load starts from a fresh map that the test can look at
// afterwards. An empty error means the load succeeded.
struct Loaded {
    AiScript script;
    ClipIndex clips = modelClips();
    std::optional<DataError> error;
};

// Log lines of the last load.
std::string log;

// The log is overwritten by each call, so a test must read it before loading again. The archive
// lives only until the return, so what the tests examine has to be held in Loaded.
Loaded loadScript(const std::string& text) {
    Loaded loaded;
    auto archive = CombatTest::makeArchive({{"assets/ai/grunt/test.ai", text}});
    // The log is read back through stderr, so output is switched on for the load and off again
    // afterwards. googletest allows one stderr capture at a time, so each one has to be ended
    // before the next load.
    Tolm::setDebuggerOutput(true);
    testing::internal::CaptureStderr();
    loaded.error = loaded.script.load("assets/ai/grunt/test.ai", loaded.clips, *archive);
    log = testing::internal::GetCapturedStderr();
    Tolm::setDebuggerOutput(false);
    return loaded;
}

TEST(AiScript, ClipTransitionWithCommandsInTableOrder) {
    // Both spellings must give ShootBeg before Alert: the order of the commands comes from the
    // keyword table, not from the text.
    for (const char* order : {"ShootBeg: Alert:\"Head,12,GUN\"", "Alert:\"Head,12,GUN\" ShootBeg:"}) {
        SCOPED_TRACE(order);
        // Read from the left: source clip SHOOT, weight 2, target SHOT, 4 blend ticks, repeat
        // range 2 to 5, then the commands.
        Loaded loaded = loadScript(std::string("ATTACK(STA)[A,B]\nSHOOT|2->SHOT(4)|[2,5]|") + order + "\n");
        ASSERT_FALSE(loaded.error) << loaded.error->message;
        EXPECT_EQ(loaded.script.name, "test");
        EXPECT_FALSE(loaded.script.dynamic);
        ASSERT_EQ(loaded.script.transitions.size(), 1u);
        const AiTransition& t = loaded.script.transitions[0];
        EXPECT_EQ(t.sourceState, "ATTACK(STA)");
        EXPECT_EQ(t.params, (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(t.sourceClip, 4);
        EXPECT_EQ(t.weight, 2.0f);
        // -1 marks a transition that carries no percentage.
        EXPECT_EQ(t.percent, -1.0f);
        EXPECT_EQ(t.targetClip, 5);
        EXPECT_EQ(t.blendTicks, 4);
        EXPECT_EQ(t.repeatFrom, 2);
        EXPECT_EQ(t.repeatTo, 5);
        ASSERT_EQ(t.commands.size(), 2u);
        EXPECT_EQ(t.commands[0].opcode, kAiShootBeg);
        EXPECT_EQ(t.commands[1].opcode, kAiAlert);
        // The number in the middle moves to value1, so args holds the two names with no gap
        // between them.
        EXPECT_EQ(t.commands[1].args, (std::vector<std::string>{"Head", "GUN"}));
        EXPECT_EQ(t.commands[1].value1, 12.0f);
    }
}

TEST(AiScript, PercentInstantAndHeaderForms) {
    Loaded loaded = loadScript(
        "IDLE|1->WALK|[0,0]|\n"  // before any header
        "RUN(DYN)[]\n"
        "50%(3)|1->WALK|[0,0]|\n"
        "25%|2->SHOT|[1,1]|\n"
        "_INSTANT|1->__NULL__|[0,0]|SET_PARAM:\"B\"\n"
        "IDLE|1->SHOT|[0,0]|GoTo:\"100%\"\n"
        "NO MARKER[x]\n"
        "IDLE|1->WALK|[0,0]\n"
        "X(STA)(DYN)[]\n");
    ASSERT_FALSE(loaded.error) << loaded.error->message;
    const AiScript& s = loaded.script;
    EXPECT_TRUE(s.dynamic);
    // Six transition lines give five entries here, as the _INSTANT line goes to a list of its own.
    // The indices after it therefore shift: entry 3 is the GoTo line and entry 4 the last IDLE
    // line.
    ASSERT_EQ(s.transitions.size(), 5u);
    EXPECT_EQ(s.transitions[0].sourceState, "");
    EXPECT_TRUE(s.transitions[0].params.empty());

    // In "50%(3)|1" the bracket is the offset and the number after the bar the weight. No clip is
    // named as the source, so sourceClip holds the percentage marker.
    const AiTransition& half = s.transitions[1];
    EXPECT_EQ(half.sourceState, "RUN(DYN)");
    EXPECT_FLOAT_EQ(half.percent, 0.5f);
    EXPECT_EQ(half.offset, 3.0f);
    EXPECT_EQ(half.sourceClip, kClipPercent);
    EXPECT_EQ(half.targetClip, 6);

    EXPECT_FLOAT_EQ(s.transitions[2].percent, 0.25f);
    EXPECT_EQ(s.transitions[2].offset, 0.0f);
    EXPECT_EQ(s.transitions[2].weight, 2.0f);

    // A percent sign inside a command's argument makes a percentage transition.
    EXPECT_EQ(s.transitions[3].sourceClip, kClipPercent);
    EXPECT_EQ(s.transitions[3].commands[0].args[0], "100%");
    // A header without a marker keeps the state before it.
    EXPECT_EQ(s.transitions[4].sourceState, "RUN(DYN)");

    ASSERT_EQ(s.instantTransitions.size(), 1u);
    const AiTransition& instant = s.instantTransitions[0];
    EXPECT_EQ(instant.sourceClip, kClipInstant);
    EXPECT_EQ(instant.targetClip, kClipNull);
    EXPECT_EQ(instant.commands[0].opcode, kAiSetParam);
    EXPECT_EQ(instant.commands[0].args[0], "B");
}

TEST(AiScript, SourcesWithoutWeightKeepTheArrowDash) {
    // The dash of the arrow stays with the text before it. After a weight that does no harm, as
    // "1-" still reads as 1, but without one the name becomes "IDLE-". "_INSTANT-" is then no
    // longer the special name, so its line lands among the ordinary transitions.
    Loaded loaded = loadScript("A(STA)[]\nIDLE->WALK|[0,0]|\n_INSTANT->WALK|[0,0]|\n");
    ASSERT_FALSE(loaded.error);
    ASSERT_EQ(loaded.script.transitions.size(), 2u);
    EXPECT_EQ(loaded.script.transitions[0].sourceClip, 0);
    EXPECT_TRUE(loaded.script.instantTransitions.empty());
    // The misspelt names were entered with clip 0.
    EXPECT_EQ(loaded.clips.at("IDLE-"), 0);
    // The lookup with at() throws if the load did not enter the name, so a missing entry fails
    // too.
    EXPECT_EQ(loaded.clips.at("_INSTANT-"), 0);
}

TEST(AiScript, TargetFieldsAndLenientDefaults) {
    Loaded loaded = loadScript(
        "A(STA)[]\n"
        "IDLE|1->WALK|[0,0]|ShootBeg:|x\n"   // four fields: no commands
        "IDLE|1->WALK|[0,0]|   \n"           // blank third field: none either
        "IDLE|1->WALK\n"                     // no repeat field
        "IDLE|heavy->WALK|[a,b]|\n"          // weight and range not numbers
        "IDLE|1->|\n");                      // empty target
    ASSERT_FALSE(loaded.error);
    EXPECT_EQ(log,
              "assets/ai/grunt/test.ai:4: no repeat range [a,b] after the target, [0,0] is taken\n"
              "assets/ai/grunt/test.ai:5: the weight \"heavy-\" is no number, 1 is taken\n"
              "assets/ai/grunt/test.ai:5: no repeat range [a,b] after the target, [0,0] is taken\n"
              "assets/ai/grunt/test.ai:6: no repeat range [a,b] after the target, [0,0] is taken\n");
    const auto& t = loaded.script.transitions;
    ASSERT_EQ(t.size(), 5u);
    EXPECT_TRUE(t[0].commands.empty());
    EXPECT_TRUE(t[1].commands.empty());
    // The first two lines spell out [0,0], so only the last three show that zeros are the default.
    for (size_t i = 2; i < 5; ++i) {
        EXPECT_EQ(t[i].repeatFrom, 0) << i;
        EXPECT_EQ(t[i].repeatTo, 0) << i;
    }
    EXPECT_EQ(t[3].weight, 1.0f);
    // The empty name is the percentage clip.
    EXPECT_EQ(t[4].targetClip, kClipPercent);
}

TEST(AiScript, CommandArguments) {
    struct Case {
        const char* commands;
        uint8_t opcode;
        std::vector<std::string> args;
        float value1, value2, value3;
        int intValue1;
    };
    // Fields a command does not fill must keep their defaults, so each row lists all of them. Some
    // rows differ on purpose: LAYERS_OFF trims its names while COLID_ZONE_OFF keeps the blank in "
    // b", an empty AMMO gives -1 rather than 0, a missing second particle name is an empty
    // argument, and SET_UNKILLABLE accepts "ON" but not "On".
    const Case cases[] = {
        {"RotMtxZ:\"90\"", kAiRotMtxZ, {}, 90, 0, 0, 0},
        {"TransMtx:\"1,2,3\"", kAiTransMtx, {}, 1, 2, 3, 0},
        {"TransMtx:\"1\"", kAiTransMtx, {}, 1, 0, 0, 0},
        {"BONUS:\" HEAD \"", kAiBonus, {"HEAD"}, 0, 0, 0, 0},
        {"BONUS_TOTAL:\"GOLD\"", kAiBonusTotal, {"GOLD"}, 0, 0, 0, 0},
        {"AMMO:\"\"", kAiAmmo, {}, 0, 0, 0, -1},
        {"AMMO:\"12\"", kAiAmmo, {}, 0, 0, 0, 12},
        {"SET_NULL_COUNTER:\" 7\"", kAiSetNullCounter, {}, 0, 0, 0, 7},
        {"BURST_PARTICLE:\"sparks, gun,1,2,3\"", kAiBurstParticle, {"sparks", "gun"}, 1, 2, 3, 0},
        {"BURST_PARTICLE:\"sparks\"", kAiBurstParticle, {"sparks", ""}, 0, 0, 0, 0},
        {"LAYERS_OFF:\"a, b\"", kAiLayersOff, {"a", "b"}, 0, 0, 0, 0},
        {"COLID_ZONE_OFF:\"a, b\"", kAiColidZoneOff, {"a", " b"}, 0, 0, 0, 0},
        {"SPOWN_NEW:\"grunt,std,n1\"", kAiSpawnNew, {"grunt", "std", "n1"}, 0, 0, 0, 0},
        {"HOMING:\"1,2\"", kAiHoming, {}, 1, 2, 0, 0},
        {"SET_PROGRESS:\"0.5,9\"", kAiSetProgress, {}, 0.5f, 0, 0, 0},
        {"SET_UNKILLABLE:\"ON\"", kAiSetUnkillable, {}, 0, 0, 0, 1},
        {"SET_UNKILLABLE:\"On\"", kAiSetUnkillable, {}, 0, 0, 0, 0},
        {"AWARD_POINTS:\" 100\"", kAiAwardPoints, {" 100"}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands);
        Loaded loaded = loadScript(std::string("A(STA)[]\nIDLE|1->WALK|[0,0]|") + c.commands + "\n");
        ASSERT_FALSE(loaded.error) << loaded.error->message;
        ASSERT_EQ(loaded.script.transitions.size(), 1u);
        // Exactly one command also shows that BONUS_TOTAL is not taken for BONUS as well.
        ASSERT_EQ(loaded.script.transitions[0].commands.size(), 1u);
        const AiCommand& command = loaded.script.transitions[0].commands[0];
        EXPECT_EQ(command.opcode, c.opcode);
        EXPECT_EQ(command.args, c.args);
        EXPECT_EQ(command.value1, c.value1);
        EXPECT_EQ(command.value2, c.value2);
        EXPECT_EQ(command.value3, c.value3);
        EXPECT_EQ(command.intValue1, c.intValue1);
    }
}

// A number past the float range reads as an infinity, which would go on into the placement,
// the walk rate or path position, the aim or an emitter's scale: its command is left out and
// logged with its line; the rest stay.
TEST(AiScript, CommandsWithNumbersThatAreNotFiniteAreLeftOut) {
    // 1e39 fits a double but not a float, whose largest value is about 3.4e38. One bad number is
    // enough to drop its command, as in TransMtx, where only the second of three is too large.
    Loaded loaded = loadScript(
        "A(STA)[]\nIDLE|1->WALK|[0,0]|RotMtxZ:\"1e39\" TransMtx:\"1,1e39,2\" ShootBeg: Alert:\"n,-1e39,x\" "
        "NEW_FPM:\"1e39\" SET_HIT_COUNTER:\"1e300\" BURST_PARTICLE:\"a,b,1,-1e39,1\" HOMING:\"1,1,1e39\" "
        "SET_PROGRESS:\"1e39\" AMMO:\"5\"\n");
    ASSERT_FALSE(loaded.error) << loaded.error->message;
    const auto& commands = loaded.script.transitions[0].commands;
    // Of ten commands eight hold such a number. ShootBeg has no number and AMMO a small one, so
    // these two remain, and the load itself still succeeds.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].opcode, kAiShootBeg);
    EXPECT_EQ(commands[1].opcode, kAiAmmo);
    EXPECT_NE(log.find("assets/ai/grunt/test.ai:2: RotMtxZ: takes a number that is not finite; the command is left out"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("SET_PROGRESS: takes a number"), std::string::npos) << log;
}

TEST(AiScript, ForceHitFlags) {
    struct Case {
        const char* argument;
        uint16_t damage;
        bool flagA, flagB;
    };
    // The flags are filled from the left and a missing one is false, so "5,1" sets only flagA.
    const Case cases[] = {{"5,1,1", 5, true, true}, {"5,1", 5, true, false}, {"7", 7, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        Loaded loaded = loadScript(std::string("A(STA)[]\nIDLE|1->WALK|[0,0]|FORCE_HIT:\"") + c.argument + "\"\n");
        ASSERT_FALSE(loaded.error);
        const AiCommand& command = loaded.script.transitions[0].commands[0];
        EXPECT_EQ(command.forceHitDamage, c.damage);
        EXPECT_EQ(command.flagA, c.flagA);
        EXPECT_EQ(command.flagB, c.flagB);
    }
}

TEST(AiScript, RepeatedAndNestedKeywords) {
    // A keyword written twice gives one command, from its first occurrence; a keyword inside
    // another's quoted argument gives a command of its own.
    Loaded loaded = loadScript("A(STA)[]\nIDLE|1->WALK|[0,0]|GoTo:\"X\" GoTo:\"Y\" SET_PARAM:\"HEAL:\"\n");
    ASSERT_FALSE(loaded.error) << loaded.error->message;
    const auto& commands = loaded.script.transitions[0].commands;
    // Three keywords are written and three commands result, but not one for one: the second GoTo
    // is dropped and HEAL comes from inside the SET_PARAM argument. The opcodes below tell this
    // apart from a plain reading.
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].opcode, kAiGoTo);
    EXPECT_EQ(commands[0].args[0], "X");
    EXPECT_EQ(commands[1].opcode, kAiSetParam);
    EXPECT_EQ(commands[2].opcode, kAiHeal);
}

TEST(AiScript, FatalErrorsCarryTheirMessages) {
    struct Case {
        const char* line;
        std::string message;
    };
    // These end the load, unlike the defaults and dropped commands above. A blank between colon
    // and quote is enough, a missing closing quote reports the text from the keyword on, and a
    // bonus name of blanks counts as missing.
    const Case cases[] = {
        {"IDLE|1->WALK|[0,0]|GoTo: \"IDLE\"", std::string(kAiUnknownCommand) + "\""},
        {"IDLE|1->WALK|[0,0]|GoTo:\"IDLE", std::string(kAiUnclosedQuote) + "GoTo:\"IDLE"},
        {"IDLE|1->WALK|[0,0]|Jump:", std::string(kAiUnknownCommand) + "Jump:"},
        {"IDLE|1->WALK|[0,0]|BONUS:\" \"", kAiMissingBonus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Loaded loaded = loadScript(std::string("A(STA)[]\n") + c.line + "\n");
        // The checks below read through the optional, so the test has to stop here if no error
        // came back.
        ASSERT_TRUE(loaded.error);
        EXPECT_EQ(loaded.error->message, c.message);
        EXPECT_EQ(loaded.error->where, "assets/ai/grunt/test.ai:2");
    }
}

}  // namespace
