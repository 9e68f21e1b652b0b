/*
 * Runs one load from parsing to reporting: scene facts go out first, the conversion steps then
 * edit model_ in place, and the reporting steps read the result.
 */
#include "loader/tdn/Loader3DN.h"

#include <cstdio>
#include <string>

#include "loader/tdn/Conversion3DN.h"

namespace Loader {

Loader3DN::Loader3DN(Tolm::IFile* file, int optionWord, bool loadTextures, KeyReductionOptions* options)
    : loadTextures_(loadTextures), file_(file), options_(options), optionWord_(optionWord) {}

Loader3DN::~Loader3DN() = default;

void Loader3DN::log(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (receiver_)
        receiver_->onLog(text);
}

bool Loader3DN::load(IOnLoad* receiver) {
    receiver_ = receiver;
    // Passing the text through "%s" keeps a percent sign in a message from being read as a format.
    const MessageSink sink = [this](const std::string& message) { log("%s", message.c_str()); };
    if (!file_ || !receiver_ || !model_.load(*file_, sink))
        return false;

    PropertyList scene(nullptr, 2);
    scene[0] = Property::real("fps_3dn", model_.fps);
    scene[1] = Property::real("frames_3dn", model_.frames);
    receiver_->onSceneInfo(&scene);

    weldVertices(model_);
    splitNodes(model_);
    // Follows the split because a new name such as "arm.mesh" may already be taken.
    makeNamesUnique(model_);
    // Must precede prepareMeshes, which bakes the inverse bind matrices corrected here into
    // unskinned vertices.
    cleanFirstFrames(model_);
    MeshPreparation prepared = prepareMeshes(model_);
    meshFlags_ = std::move(prepared.flags);
    meshDecode_ = std::move(prepared.decode);
    rebuildKeyTracks(model_, sink);
    if (options_ && options_->enabled)
        reduceKeys(model_, *options_);
    else
        thinKeyTracks(model_);

    reportTexturesAndMaterials();
    groups_ = buildBoneGroups(model_, sink);
    boneHandles_.assign(model_.bones.size(), nullptr);
    // Sized only now, since splitNodes may have added nodes.
    nodeHandles_.assign(model_.nodes.size(), nullptr);
    reported_.assign(model_.nodes.size(), false);
    reportNodesGroupsAndLayers();
    return true;
}

}  // namespace Loader
