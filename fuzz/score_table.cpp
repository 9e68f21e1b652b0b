// The score table's file over arbitrary bytes: the read table has names of at most 5
// characters, and writing it and reading it back gives the same names and scores.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/menus/ScoreTable.h"

namespace {

const std::string& folder() {
    static const std::string path = [] {
        char pattern[] = "/tmp/tolm-fuzz-scores-XXXXXX";
        return std::string(mkdtemp(pattern) != nullptr ? pattern : "/tmp");
    }();
    return path;
}

Tolm::WString texts(const Tolm::WString&) { return u"NULL"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string shipped = folder() + "/shipped";
    const std::string saved = folder() + "/hs_save";
    std::remove(saved.c_str());
    FILE* file = std::fopen(shipped.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    ScoreTable table(saved, shipped, texts);
    table.loadScores();
    for (int r = 0; r < ScoreTable::kRows; ++r)
        if (std::strlen(table.row(r).name.data()) > ScoreTable::kNameLength) __builtin_trap();
    if (!table.saveScores()) __builtin_trap();

    ScoreTable again(saved, shipped, texts);
    again.loadScores();
    for (int r = 0; r < ScoreTable::kRows; ++r) {
        if (std::strcmp(again.row(r).name.data(), table.row(r).name.data()) != 0) __builtin_trap();
        if (again.row(r).score != table.row(r).score) __builtin_trap();
    }
    return 0;
}
