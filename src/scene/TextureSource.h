#pragma once
// What a material override asks of a picture: whether its texture is there (asking may promote
// a texture the loader left pending) and the texture then. The 2D image is one; the scene stands
// below the 2D drawing and knows pictures only through this.
namespace Tolm_render {
class IRenderTexture;
}  // namespace Tolm_render

namespace Tolm {

class TextureSource {
public:
    // True once the texture is there; may promote a pending one.
    virtual bool isReady() = 0;
    // The usable texture, or null.
    virtual Tolm_render::IRenderTexture* texture() const = 0;

protected:
    ~TextureSource() = default;
};

}  // namespace Tolm
