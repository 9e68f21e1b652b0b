#pragma once
// The records of one placed map node as the map file holds them: a name, a world matrix and
// three lists of named parameters. Parameters are read by position; the names are only for
// display.
#include <string>
#include <vector>

#include "engine/math/Matrix34.h"

namespace Level {

inline constexpr const char* kUnnamedParam = "Niezedfiniowany PArametr";

struct EditorFloatParam {
    int id = -1;
    float value = 0.0f;
    std::string name = kUnnamedParam;
    float minimum = 0.0f;
    float maximum = 0.0f;

    friend bool operator==(const EditorFloatParam&, const EditorFloatParam&) = default;
};

struct EditorIntParam {
    int id = -1;
    float value = 0.0f;
    std::string name = kUnnamedParam;
    // Setting, B and C travel with the record; play does not use them.
    int setting = 0;
    float numberB = 0.0f;
    float numberC = 1.0f;

    friend bool operator==(const EditorIntParam&, const EditorIntParam&) = default;
};

struct EditorChoiceParam {
    int id = -1;
    std::string name = kUnnamedParam;
    int selected = -1;
    std::vector<std::string> options;

    friend bool operator==(const EditorChoiceParam&, const EditorChoiceParam&) = default;
};

// The node kinds by their id in the map file.
enum NodeTypeId : int {
    kOmniLightType = 0,
    kSpotLightType = 1,
    kLodObjectType = 2,
    kDestructibleType = 3,
    kConstructType = 4,
    kNodeTypeCount = 5,
};

struct MapNodeRecord {
    int type = 0;
    std::string name;
    Tolm::Matrix34 matrix;
    std::vector<EditorIntParam> ints;
    std::vector<EditorFloatParam> floats;
    std::vector<EditorChoiceParam> choices;

    friend bool operator==(const MapNodeRecord&, const MapNodeRecord&) = default;
};

}  // namespace Level
