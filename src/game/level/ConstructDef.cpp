/*
 * Reads construct entries into a list of definitions and a table from name to parts, both refilled
 * together. loadConstructLists has each definition parse itself, looks for an earlier one of the
 * same name, checks its AI lists and then stores it. The look-up must come before the definition
 * joins the list, or it would find itself.
 */
#include "game/level/ConstructDef.h"

#include "engine/core/Log.h"
#include "engine/files/Blob.h"
#include "engine/files/LineFiles.h"
#include "engine/files/MatchPattern.h"
#include "engine/strings/TextTokens.h"
#include "engine/strings/WideNarrow.h"

void ConstructDef::load(const std::string& entry, const Blob& archive) {
    std::vector<Tolm::WString> lines;
    Tolm::readBlobLines(lines, entry, archive);
    const size_t slash = entry.rfind('/');
    name = slash == std::string::npos ? entry : entry.substr(slash + 1);
    // "assets/enemies/Tower.cpl" becomes "Tower"; a name without a dot is kept whole.
    name = name.substr(0, name.find('.'));
    parts.clear();
    aiLists.clear();
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = Tolm::narrow(Tolm::removeSpaces(lines[i]));
        // The part list is recognised by position alone, so nothing may stand above it in the
        // entry.
        if (i == 0) {
            Tolm::splitNarrow(line, parts, ",", false);
            continue;
        }
        std::vector<std::string> captures;
        if (!Tolm::matchPattern(line, "*=*", captures)) continue;
        // "Guard=left,right" stores two scripts under "Guard"; lines without "=" were skipped
        // above.
        Tolm::splitNarrow(captures[1], aiLists[captures[0]], ",", false);
    }
}

void loadConstructLists(const Blob& archive, std::vector<ConstructDef>& list,
                        std::map<std::string, std::vector<std::string>>& table) {
    list.clear();
    table.clear();
    std::vector<std::string> entries;
    archive.list("assets/enemies/", entries);
    for (const std::string& entry : entries) {
        if (entry.find(".cpl") == std::string::npos) continue;
        ConstructDef definition;
        definition.load(entry, archive);
        if (findConstruct(list, definition.name) != nullptr)
            Tolm::logWarning(Tolm::engineLog,
                             "%s: construct \"%s\" is defined twice: the map loads this definition's enemy types, "
                             "the spawned parts come from the first\n",
                             entry.c_str(), definition.name.c_str());
        logAiListLengths(entry, definition);
        // Copies the parts before the move below takes them out of definition.
        table[definition.name] = definition.parts;
        list.push_back(std::move(definition));
    }
}

// Only reports a mismatch and changes nothing, so code that indexes scripts by part must check the
// length.
void logAiListLengths(const std::string& entry, const ConstructDef& definition) {
    for (const auto& [key, scripts] : definition.aiLists)
        if (scripts.size() != definition.parts.size())
            Tolm::logWarning(Tolm::engineLog, "%s: AI list \"%s\" names %zu scripts for %zu parts\n", entry.c_str(),
                             key.c_str(), scripts.size(), definition.parts.size());
}

// The pointer leads into the list and goes stale once that is refilled or grows.
const ConstructDef* findConstruct(const std::vector<ConstructDef>& list, const std::string& name) {
    for (const ConstructDef& definition : list)
        if (definition.name == name) return &definition;
    return nullptr;
}

std::vector<ConstructDef>& levelConstructs() {
    static std::vector<ConstructDef> constructs;
    return constructs;
}
