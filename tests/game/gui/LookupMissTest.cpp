// Lookups by name that find nothing: each kind logs one line naming what was asked and where,
// the first time only, and the lookups the game makes on purpose (LookupProbes.h) log nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/LookupProbes.h"
#include "engine/core/MissedLookup.h"
#include "engine/core/StdoutOf.h"
#include "engine/files/Blob.h"
#include "engine/files/BlobWriter.h"
#include "game/gui/LayoutGUI.h"
#include "game/shell/Fonts.h"
#include "game/shell/Localisation.h"
#include "game/shell/ShellFiles.h"

namespace {

// Captures standard output around lookups by name and checks what a miss prints. The fixture
// supplies one known text, helper, canvas and archive entry, so each test can set a miss beside a
// hit. One test makes ordinary lookups, which must report a miss once; the other goes through the
// rows of Tolm::kProbes, whose lookups must stay silent. Reported misses are remembered for the
// whole process, so the order of calls and the choice of names matter.
class LookupMiss : public ::testing::Test {
protected:
    void SetUp() override {
        registerStandardRecognizers();
        shell_.folder.write("data/localisation/en/texts.dat", "\"Yes\" \"Yes\"\n");
        shell_.folder.write("ui/layers_JX.txt", "1280, 720, 0\nlayer a.png HELPER_Here 0 0 10 10\n"
                                                "layer b.png CANVAS_Here 0 0 10 10\n");
        Tolm::localisation.load("en");
        layout.load("ui/");
    }
    void TearDown() override {
        clearRecognizersForTests();
        // The texts belong to a global object, so the fixture does not leave "en" loaded; it
        // writes no file for "none".
        Tolm::localisation.load("none");
    }

    // An archive of one entry, "assets/bonuses/head.txt".
    static Blob bonusArchive() {
        BlobWriter writer;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(writer.add("assets/bonuses/head.txt", {'x'}));
        return Blob("data/ai.zip", writer.build(), nullptr);
    }

    ShellFolder shell_;
    LayoutGUI layout;
};

// Each name is new to the process, so that its first miss is this test's.
TEST_F(LookupMiss, EachKindOfLookupLogsItsMissOnceNamingWhatAndWhere) {
    const Blob archive = bonusArchive();
    // Each kind answers a miss in its own way (the text "NULL", a null pointer, an empty path, a
    // record without a font), so each lambda turns its answer into a bool. The line is what must
    // follow the mark.
    const struct {
        const char* kind;
        std::function<bool()> lookUp;  // true when it found nothing
        std::string line;
    } cases[] = {
        {"text key", [] { return Tolm::localisation.text(u"Miss text") == u"NULL"; },
         "texts.dat (en) has no \"Miss text\""},
        {"layout element", [&] { return layout.element(u"CANVAS_Miss") == nullptr; },
         "ui/layers_JX.txt has no \"CANVAS_Miss\""},
        {"layout helper", [&] { return layout.findHelper(u"HELPER_Miss") == nullptr; },
         "ui/layers_JX.txt has no \"HELPER_Miss\""},
        {"helper image", [&] { return layout.layerImagePath(u"HELPER_MissImage").empty(); },
         "ui/layers_JX.txt has no \"HELPER_MissImage\""},
        {"font", [] { return Tolm::fontByName(u"MissFont").font == nullptr; }, "data/fonts.dat has no \"MissFont\""},
        {"archive entry", [&] { return std::unique_ptr<Tolm::MemFile>(archive.open("assets/bonuses/MISS.txt")) == nullptr; },
         "data/ai.zip has no \"assets/bonuses/MISS.txt\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        bool missed = false;
        const std::string out = stdoutOf([&] { missed = c.lookUp(); });
        const std::string line = std::string(Tolm::kMissedLookupMark) + c.line + "\n";
        EXPECT_NE(out.find(line), std::string::npos) << out;
        // The first and the last mark are the same one, so exactly one miss was printed; the check
        // above has already ruled out none at all.
        EXPECT_EQ(out.find(Tolm::kMissedLookupMark), out.rfind(Tolm::kMissedLookupMark)) << out;
        EXPECT_TRUE(missed) << "the miss gives what it gave before";
        // The same name again: the miss is remembered by now and prints nothing.
        EXPECT_EQ(stdoutOf([&] { c.lookUp(); }).find(Tolm::kMissedLookupMark), std::string::npos) << "logged again";
    }
    // What is there logs nothing.
    const std::string found = stdoutOf([&] {
        EXPECT_EQ(Tolm::localisation.text(u"Yes"), u"Yes");
        EXPECT_NE(layout.element(u"CANVAS_Here"), nullptr);
        EXPECT_NE(layout.findHelper(u"HELPER_Here"), nullptr);
        // The entry was added in lower case, so this also shows that archive names match
        // regardless of case.
        EXPECT_EQ(std::unique_ptr<Tolm::MemFile>(archive.open("ASSETS/BONUSES/HEAD.TXT")) != nullptr, true);
    });
    // The whole output must be empty, not merely free of the mark.
    EXPECT_EQ(found, "");
}

// Every lookup made on purpose, through its quiet call, finds nothing without a word, and only
// what its kind names.
TEST_F(LookupMiss, TheLookupsMadeOnPurposeLogNothing) {
    const Blob archive = bonusArchive();
    for (const Tolm::ProbeRow& row : Tolm::kProbes) {
        SCOPED_TRACE(row.lookup);
        EXPECT_NE(std::string(row.reason), "");
        const std::string out = stdoutOf([&] {
            // A kind added to ProbedKind needs its own case here; without one its rows would make
            // no lookup.
            switch (row.kind) {
                case Tolm::ProbedKind::TextKey:
                    EXPECT_EQ(Tolm::localisation.find(u"Probe text", row.probe), nullptr);
                    EXPECT_EQ(Tolm::localisation.keyCount(u"Probe text", row.probe), 0);
                    EXPECT_EQ(Tolm::localisation.text(u"Probe text", row.probe), u"NULL");
                    // The hit shows that the quiet call really searches and does not simply answer
                    // every name with nothing.
                    EXPECT_NE(Tolm::localisation.find(u"Yes", row.probe), nullptr);
                    break;
                case Tolm::ProbedKind::Font:
                    EXPECT_EQ(Tolm::findFont(u"ProbeFont", row.probe), nullptr);
                    break;
                case Tolm::ProbedKind::ArchiveEntry:
                    EXPECT_FALSE(archive.has("assets/probe.ss", row.probe));
                    EXPECT_TRUE(archive.has("ASSETS/BONUSES/HEAD.TXT", row.probe));
                    {
                        // This changes how the archive answers, so it needs an archive of its own;
                        // the shared one is const. The open call after it takes no probe and
                        // relies on the setting.
                        Blob quiet = bonusArchive();
                        quiet.answerMissesQuietly(row.probe);
                        EXPECT_EQ(std::unique_ptr<Tolm::MemFile>(quiet.open("assets/probe.ss")), nullptr);
                    }
                    break;
                case Tolm::ProbedKind::LayoutElement:
                    EXPECT_EQ(layout.findElement(u"CANVAS_Probe", row.probe), nullptr);
                    EXPECT_NE(layout.findElement(u"CANVAS_Here", row.probe), nullptr);
                    break;
                case Tolm::ProbedKind::LayoutHelper:
                    EXPECT_EQ(layout.findHelper(u"HELPER_Probe", row.probe), nullptr);
                    EXPECT_NE(layout.findHelper(u"HELPER_Here", row.probe), nullptr);
                    break;
            }
        });
        EXPECT_EQ(out, "");
    }
    // Silence is not enough: a quiet miss must not be remembered either, or a later ordinary miss
    // of that name would go unreported. The list may hold misses of other tests, so it is searched
    // for the probe names and not expected to be empty.
    for (const std::string& missed : Tolm::missedLookups()) EXPECT_EQ(missed.find("Probe"), std::string::npos) << missed;
}

}  // namespace
