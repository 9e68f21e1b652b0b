#pragma once
// The preparation steps the 3DN loader runs on a freshly parsed model, in this order. Each
// edits the model in place, is linear or n log n in its data and passes over what it cannot
// use. Matrices stay in the file's row-vector order; the steps compute in the engine's
// column-vector form (the transpose).
#include <cstdint>
#include <vector>

#include "engine/math/Matrix34.h"
#include "loader/tdn/BoneGroup.h"
#include "loader/tdn/Scene3DN.h"

namespace Loader {

// Welds every triangle buffer i >= 1 that holds one vertex per triangle corner: vertices
// whose keys (position, normal, colour, texture channels 0-3, illumination, alpha, weights
// and bones 0-3) are bit-identical merge; the kept vertices come in byte-wise key order and
// every triangle list using the buffer is renumbered. Floats compare by their bits, so 0 and
// -0 stay apart.
void weldVertices(Scene3DN& model);

// Gives a node that is a bone and also shows a mesh, camera or light a new child for each
// of the others ("<name>.mesh", ".camera", ".light") with the same matrices.
void splitNodes(Scene3DN& model);

// Renames every node whose name an earlier node already has to "<name>_<n>" with the lowest
// n not taken.
void makeNamesUnique(Scene3DN& model);

// Turns each node's first matrix into a pure translation, uniform scale and rotation,
// carrying the difference into its other matrices and into the inverse bind matrix of its
// mesh or bone, so skinned results stay the same. A mesh shown by several nodes is corrected
// once; a node whose correction differs from the mesh's gets a copy of the mesh (appended to
// the mesh list) corrected for it. A node whose first matrix cannot be inverted is left as it
// is.
void cleanFirstFrames(Scene3DN& model);

// Per mesh index: MeshInfo flags and the matrix that decodes stored positions.
struct MeshPreparation {
    std::vector<int32_t> flags;
    std::vector<Tolm::Matrix34> decode;
};
// Bakes the bind pose into unskinned meshes and scales small ones (largest side below 20)
// into the cube -1 .. 1. A mesh whose box has no extent keeps its positions. A vertex buffer
// is baked once: meshes sharing it with the same bind share the result, and a mesh baked
// differently first gets its own copy of its triangle and vertex buffers (appended).
MeshPreparation prepareMeshes(Scene3DN& model);

// Rebuilds every node's translation, scale and rotation tracks (one key per frame, relative
// to the parent) from the world matrices, then collapses a track whose keys all lie within
// 1e-5 of the first to that key. A node that no frame reaches keeps empty tracks, which the
// reporting reads as the identity. Scenes longer than 65,536 frames are cut there (logged).
void rebuildKeyTracks(Scene3DN& model, const MessageSink& log = {});

// Thins each track of two or more keys to the keys where it changes (with the key before
// each change), filling in its frame list, when that makes it shorter.
void thinKeyTracks(Scene3DN& model);

// Partitions skinned meshes into groups of meshes that share bones (only when the bone list
// has more than one entry) and rewrites their bone indices to indices into the group's bone
// list. Influences naming a bone outside the bone list are skipped (logged).
std::vector<BoneGroup> buildBoneGroups(Scene3DN& model, const MessageSink& log = {});

}  // namespace Loader
