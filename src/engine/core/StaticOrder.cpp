/*
 * Collects the notes in a list built on first use, since objects in other files may add to it
 * before this file's own initialisers run.
 */
#include "engine/core/StaticOrder.h"

namespace Tolm {

namespace {
std::vector<std::string>& notes() {
    static auto* list = new std::vector<std::string>;
    return *list;
}
}  // namespace

StaticNote::StaticNote(const char* name) : name_(name) { notes().emplace_back(name); }

StaticNote::~StaticNote() { notes().push_back(std::string("~") + name_); }

const std::vector<std::string>& staticNotes() { return notes(); }

}  // namespace Tolm
