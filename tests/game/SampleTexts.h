#pragma once
// The text of a key as the sample data's texts.dat in the run folder holds it, read apart from
// the game's own lookup. A test of a shown text compares with this rather than with the lookup's
// answer: a key the sample lacks then fails the test, named, instead of passing with "NULL" on
// both sides. Needs TOLM_RUN_DIR.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/files/LineFiles.h"
#include "engine/strings/WideNarrow.h"
#include "game/shell/Localisation.h"

inline Tolm::WString sampleText(Tolm::WStringView key, const std::string& language = "en") {
    static std::map<std::string, std::map<Tolm::WString, Tolm::WString, std::less<>>> texts;
    const auto [table, first] = texts.try_emplace(language);
    if (first) {
        std::vector<Tolm::WString> lines;
        const std::string path = std::string(TOLM_RUN_DIR) + "/data/localisation/" + language + "/texts.dat";
        EXPECT_TRUE(Tolm::readLines(lines, path)) << path;
        for (const Tolm::WString& line : lines) {
            Tolm::WString entryKey, text;
            if (Tolm::readTextLine(line, entryKey, text) == Tolm::TextLine::Entry) table->second[entryKey] = text;
        }
    }
    const auto found = table->second.find(key);
    if (found != table->second.end()) return found->second;
    ADD_FAILURE() << "the sample texts.dat (" << language << ") has no \"" << Tolm::narrow(Tolm::WString(key)) << "\"";
    return u"NULL";
}
