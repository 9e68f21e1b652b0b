#pragma once
// The readable scene text that `tolm-model build` compiles into a 3DN model and, when it
// declares materials, the model's material file. One instruction a line ("#" starts a
// comment line); positions are world units, Z up:
//   fps F | frames N                           animation rate (above 0) and length (a whole
//                                              number up to 65536; defaults 30 and 1)
//   layer NAME                                 later nodes go to this layer (made on first use)
//   material NAME SHADER [TEXTURE] [PARAM R G B A]
//                                              a material; TEXTURE is its TexDiffuse, PARAM a
//                                              four-float parameter of its shader
//   box NAME X Y Z SX SY SZ MATERIAL [BONE]    a box of that size centred at the point; with
//                                              a bone, skinned to it with full weight, and
//                                              the boxes of one name make one mesh
//   plane NAME X Y Z SX SY MATERIAL            a rectangle facing +Z centred at the point
//   node NAME X Y Z                            an empty node
//   bone NAME X Y Z [PARENT]                   a bone at the point (its bind pose); it moves
//                                              with its parent bone, declared before it
//   camera NAME FOV EX EY EZ TX TY TZ          a camera at E looking at T, FOV degrees
//   light NAME omni|spot|direct R G B RANGE X Y Z
//   key NAME FRAME X Y Z [TX TY TZ]            the node at FRAME, a whole number from 0 (a
//                                              camera also looks at T);
//                                              frames between keys are interpolated
#include <string>
#include <vector>

#include "loader/tdn/Scene3DN.h"
#include "scene/MaterialFile.h"

namespace ModelTool {

struct SceneText {
    Loader::Scene3DN model;
    std::vector<Tolm::SimpleScene_Internal::MaterialFileRecord> materials;
    // "LINE: message" for each line that could not be used.
    std::vector<std::string> problems;
};

SceneText compileSceneText(const std::vector<std::string>& lines);

}  // namespace ModelTool
