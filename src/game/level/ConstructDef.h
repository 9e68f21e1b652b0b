#pragma once
// Construct lists (".cpl" under "assets/enemies/" of the level archive): a target made of
// several enemy types that share one map node. White space is dropped everywhere; the first
// line lists the part types, every later "key=a,b,c" line the AI script of each part for the
// AI key that a construct node names. Empty slices between commas are dropped.
#include <map>
#include <string>
#include <vector>

class Blob;

struct ConstructDef {
    // Reads the entry; a missing entry gives a definition without parts.
    void load(const std::string& entry, const Blob& archive);

    std::string name;
    std::vector<std::string> parts;
    std::map<std::string, std::vector<std::string>> aiLists;
};

// Reads every entry under "assets/enemies/" whose name holds ".cpl" into the list (emptied
// first) and the table from construct name to parts. A later definition of one name replaces
// the table entry while the list keeps both, so the map loads the later definition's enemy
// types while the spawned parts (findConstruct takes the first) come from the first: such a
// second definition is logged, as is an AI list whose length differs from the part list.
void loadConstructLists(const Blob& archive, std::vector<ConstructDef>& list,
                        std::map<std::string, std::vector<std::string>>& table);

// Logs every AI list whose length differs from the part list.
void logAiListLengths(const std::string& entry, const ConstructDef& definition);

// The first definition of that exact name, or null.
const ConstructDef* findConstruct(const std::vector<ConstructDef>& list, const std::string& name);

// The construct lists of the level last loaded, refilled by each level's load. They outlive
// the level with the combat lists, which name them as their constructs.
std::vector<ConstructDef>& levelConstructs();
