#pragma once
// A post effect that a render queue carries through the frame pipeline. The scene makes one
// per post-effect node of a model (IRender::createEffect) and owns it.
namespace Tolm_render {

class RenderEffect {
public:
    virtual ~RenderEffect() = default;
    // Sets the parameter of that name from the first values its type uses (a colour three, a
    // number one); a name the effect does not have is ignored.
    virtual void setValue(const char* name, const float value[4]) = 0;
};

}  // namespace Tolm_render
