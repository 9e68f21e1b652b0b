/*
 * Builds a material from a description and can write one back. readDesc clears the old state,
 * copies the values, reads the text pairs, settles the draw class, and lets bindTemplate match the
 * values to the shader's declaration before the program table is made. The present and cube masks,
 * flags and draw class found on the way are what variantDefines later hands on to describe a
 * shader variant. The program table is released under the render lock. Two free functions at the
 * end answer questions about vertex elements and texture flags without needing a Material.
 */
#include "render/materials/Material.h"

#include <cstring>

#include "engine/strings/NumberText.h"
#include "render/VertexLayout.h"
#include "render/materials/MaterialPrograms.h"
#include "render/materials/MaterialTextureLoader.h"
#include "render/shaders/GlobalDefines.h"
#include "render/shaders/LineTokenizer.h"
#include "render/shaders/NamePool.h"
#include "render/shaders/RenderLock.h"
#include "render/shaders/ShaderDeclMap.h"

namespace Tolm_render {

namespace {

// Either kind of slash ends the directory part: "a/b\c.fx" gives "c.fx". A path without one comes
// back whole.
std::string fileNameOnly(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The first "shader" pair decides, by its first token. Null when there is no such pair, no token
// or no matching declaration.
const ShaderDecl* declOfDesc(const MaterialDesc& desc) {
    for (const auto& [key, value] : desc.properties) {
        if (key != "shader") continue;
        LineTokenizer tokenizer;
        tokenizer.setText(value);
        const char* first = tokenizer.nextToken(false);
        return first != nullptr ? ShaderDeclMap::instance().get(first) : nullptr;
    }
    return nullptr;
}

}  // namespace

Material::Material() = default;

// The reset is spelled out because members are destroyed only after this body, when the local lock
// has already been released.
Material::~Material() {
    RenderLock lock;
    programs_.reset();
}

// Puts the material back to invalid before a new description is read, so a failed read cannot
// leave the earlier declaration and programs in use. The lock is taken only for the release of the
// programs.
void Material::clear() {
    invalid_ = true;
    values_.clear();
    presentMask_ = 0;
    cubeMask_ = 0;
    drawClass_ = kClassSolid;
    extraDefines_.clear();
    flags_ = 0;
    alphaReference_ = 0.0f;
    decl_ = nullptr;
    features_ = {};
    matParams_[0] = matParams_[1] = matParams_[2] = 1.0f;
    matParams_[3] = 0.3f;
    RenderLock lock;
    programs_.reset();
}

// Each early return leaves invalid_ true and programs_ null, so the request and resolve calls then
// do nothing. Pairs may come in any order, because the draw class is settled only after the loop.
bool Material::readDesc(const MaterialDesc& desc) {
    clear();
    for (const MaterialParam& param : desc.params) {
        // A texture value without a texture counts as not given. If the declaration requires that
        // parameter, bindTemplate then fails, as it has defaults for float4s only.
        if (param.type == MaterialParam::kTexture && param.texture.first() == nullptr) continue;
        Value value;
        value.param = param;
        value.param.name = internName(param.name);
        values_.push_back(std::move(value));
    }

    bool alphaTest = false;
    bool depthWrite = false;
    bool decal = false;
    for (const auto& [key, value] : desc.properties) {
        if (key == "name") {
            name_ = value;
        } else if (key == "shader") {
            LineTokenizer tokenizer;
            tokenizer.setText(value);
            const char* first = tokenizer.nextToken(false);
            decl_ = first != nullptr ? ShaderDeclMap::instance().get(first) : nullptr;
            if (decl_ == nullptr) return false;
        } else if (key == "blend") {
            LineTokenizer tokenizer;
            tokenizer.setText(value);
            const int count = tokenizer.tokenizeLine();
            int32_t op = 0, source = 0, destination = 0, alphaSource = 0, alphaDestination = 0;
            (void)parseBlendOp(tokenizer.token(0), op);
            (void)parseBlendFactor(tokenizer.token(1), source);
            // Only the destination factor has a lasting effect, through the draw class. The other
            // factors and the operation are parsed into locals and not kept, since a class stands
            // for a whole blend setup.
            const bool haveDestination = parseBlendFactor(tokenizer.token(2), destination);
            if (count > 3) {
                (void)parseBlendFactor(tokenizer.token(3), alphaSource);
                (void)parseBlendFactor(tokenizer.token(4), alphaDestination);
            }
            if (haveDestination && destination == 1) drawClass_ = kClassAdditive;
            if (haveDestination && destination == 5) drawClass_ = kClassAlpha;
        } else if (key == "alphatest") {
            alphaTest = true;
            alphaReference_ = Tolm::toFloatNarrow(value);
        } else if (key == "zwrite") {
            depthWrite = true;
            // The same field serves "alphatest" and "zwrite", so with both present the later pair
            // sets the reference.
            alphaReference_ = Tolm::toFloatNarrow(value);
        } else if (key == "twosided") {
            flags_ |= kMaterialTwoSided;
        } else if (key == "decal") {
            decal = true;
        } else if (key == "noshadowcast") {
            flags_ |= kMaterialNoShadowCast;
        } else if (key == "nolight") {
            flags_ |= kMaterialNoLight;
        } else if (!key.empty() && key[0] == '#') {
            // The '#' is cut off: the pair "#LAYERS", "2" becomes the define LAYERS with value 2.
            extraDefines_.emplace_back(key.substr(1), value);
        }
    }
    // Decal wins over any blend. Alpha testing changes the class only of a solid material, and
    // depth writing only of an alpha-blended one: alpha blend with "zwrite" gives kClassAlphaZ,
    // while additive with "alphatest" stays additive.
    if (decal) {
        drawClass_ = kClassDecal;
    } else if (drawClass_ == kClassSolid && alphaTest) {
        drawClass_ = kClassAlphaTest;
    } else if (drawClass_ == kClassAlpha && depthWrite) {
        drawClass_ = kClassAlphaZ;
    }
    if (decl_ == nullptr || !bindTemplate()) return false;
    invalid_ = false;
    // Made after binding, because variantDefines reads the declaration, masks, flags and draw
    // class settled above.
    programs_ = std::make_unique<MaterialPrograms>(*this);
    if (precacheShaders()) preparePrograms();
    return true;
}

// Leaves values_ holding only declared parameters of the right type, each with its index, and
// fills in the missing required ones. It needs decl_ set and the draw class chosen from the pairs.
// False means a required parameter that is not a float4 was not given.
bool Material::bindTemplate() {
    // A value without a matching declared parameter is dropped: the last value takes its
    // place, and that moved value is examined in turn.
    for (std::size_t i = 0; i < values_.size();) {
        Value& value = values_[i];
        const int index = decl_->findParam(value.param.name);
        if (index >= 0 && decl_->params[static_cast<std::size_t>(index)].type == value.param.type) {
            value.declIndex = index;
            // Bit k of both masks stands for decl_->params[k]: a value matched to index 5 sets
            // 0x20.
            presentMask_ |= std::uint64_t{1} << index;
            if (value.param.type == MaterialParam::kTexture && (value.param.texture.flags & kMaterialTextureCube) != 0) {
                cubeMask_ |= std::uint64_t{1} << index;
            }
            ++i;
        } else {
            values_[i] = std::move(values_.back());
            values_.pop_back();
        }
    }
    for (std::size_t k = 0; k < decl_->params.size(); ++k) {
        const ShaderDeclParam& param = decl_->params[k];
        // A template parameter may be absent, and its absence is what leaves its mask bit and
        // feature bit unset. Any other needs a value.
        if (param.isTemplate() || (presentMask_ & (std::uint64_t{1} << k)) != 0) continue;
        if (param.type != ShaderDeclParam::kFloat4) return false;
        Value value;
        value.param.name = param.name;
        value.param.type = MaterialParam::kFloat4;
        // editorInfo runs parallel to params, so the same k finds the default.
        std::memcpy(value.param.vector, decl_->editorInfo[k].defaultValue, sizeof(value.param.vector));
        value.declIndex = static_cast<int>(k);
        presentMask_ |= std::uint64_t{1} << k;
        values_.push_back(std::move(value));
    }
    // Done after the defaults are filled in, so that a declared default for "MatParams" counts as
    // well.
    if (const MaterialParam* params = featureParam("MatParams")) std::memcpy(matParams_, params->vector, sizeof(matParams_));

    applyTemplateProperties(*decl_, presentMask_, flags_, drawClass_);

    // The bits are worked out after applyTemplateProperties, from the class as it stands then. An
    // alpha-tested material with "VertexDeformParams" and no other feature gets programBits 0x48
    // and shadowBits 12.
    features_ = {};
    if (drawClass_ == kClassAlphaTest) {
        features_.programBits |= 0x8;
        features_.shadowBits |= 4;
    }
    if (drawClass_ == kClassDecal) features_.programBits |= 0x100;
    if (featureParam("TexSpecularPower") != nullptr) features_.programBits |= 0x10;
    if (featureParam("TexNormalHeight") != nullptr) features_.programBits |= 0x20;
    if (featureParam("VertexDeformParams") != nullptr) {
        features_.programBits |= 0x40;
        features_.shadowBits |= 8;
    }
    if (featureParam("UVDeform") != nullptr) features_.programBits |= 0x80;
    if (featureParam("MatUV") != nullptr) features_.programBits |= 0x200;
    return true;
}

// Compares text, not pointers, so a caller can pass a plain literal. The pointer returned leads
// into values_ and is good only until the material is read again.
const MaterialParam* Material::featureParam(const char* name) const {
    for (const Value& value : values_) {
        if (value.param.name != nullptr && std::strcmp(value.param.name, name) == 0) return &value.param;
    }
    return nullptr;
}

// The caller's array must have room for every value. Calling with null first gives the count to
// allocate.
int Material::getParams(MaterialParam* out) {
    if (out != nullptr) {
        for (std::size_t i = 0; i < values_.size(); ++i) out[i] = values_[i].param;
    }
    return static_cast<int>(values_.size());
}

// Writes pairs that readDesc turns back into the same draw class. The values include defaults
// filled in by bindTemplate, not only those first given.
void Material::getDesc(MaterialDesc& desc) {
    desc.params.clear();
    desc.properties.clear();
    if (invalid_) {
        desc.properties.emplace_back("shader", "error.fx");
        return;
    }
    for (const Value& value : values_) desc.params.push_back(value.param);
    desc.properties.emplace_back("shader", fileNameOnly(decl_->fileName));
    switch (drawClass_) {
        case kClassAlpha:
            desc.properties.emplace_back("blend", "ADD ONE ONE_MINUS_SRC_ALPHA");
            break;
        case kClassDecal:
            desc.properties.emplace_back("blend", "ADD ONE ONE_MINUS_SRC_ALPHA");
            // The blend pair alone would read back as kClassAlpha; this one makes it a decal.
            desc.properties.emplace_back("decal", "1");
            break;
        case kClassAlphaZ:
            desc.properties.emplace_back("blend", "ADD ONE ONE_MINUS_SRC_ALPHA");
            // Likewise this pair is what tells kClassAlphaZ from kClassAlpha, and it carries the
            // reference.
            desc.properties.emplace_back("zwrite", formatFloatFixed(alphaReference_));
            break;
        case kClassAdditive:
            desc.properties.emplace_back("blend", "ADD ONE ONE");
            break;
        case kClassAlphaTest:
            desc.properties.emplace_back("alphatest", formatFloatFixed(alphaReference_));
            break;
        default:
            break;
    }
    if ((flags_ & kMaterialTwoSided) != 0) desc.properties.emplace_back("twosided", "1");
    if ((flags_ & kMaterialNoShadowCast) != 0) desc.properties.emplace_back("noshadowcast", "1");
    if ((flags_ & kMaterialNoLight) != 0) desc.properties.emplace_back("nolight", "1");
}

// Gives an empty list while no declaration is bound.
ShaderDefineList Material::variantDefines(int variant) const {
    if (decl_ == nullptr) return {};
    return buildVariantDefines(extraDefines_, *decl_, presentMask_, cubeMask_, flags_, drawClass_, variant);
}

void Material::requestPrograms() {
    if (programs_) programs_->requestAll();
}

void Material::resolvePrograms() {
    if (programs_) programs_->resolveAll();
}

// Every variant is requested before any is resolved.
void Material::preparePrograms() {
    requestPrograms();
    resolvePrograms();
}

// The array must end with a kUsageEnd element, as nothing else stops the walk; a null array gives
// all zeros. Bits are or-ed in, so a repeated usage changes nothing. Tangents plus blend indices
// give variantBits 5, streamWordA 2 and streamWordB 5.
MeshStreamFlags meshStreamFlags(const VertexElement* elements) {
    MeshStreamFlags flags;
    for (const VertexElement* element = elements; element != nullptr && element->usage != kUsageEnd; ++element) {
        if (element->usage == kUsageTangent) {
            flags.variantBits |= kVariantTangent;
            flags.streamWordB |= 1;
        } else if (element->usage == kUsageColor) {
            flags.variantBits |= kVariantColor;
            flags.streamWordA |= 1;
            flags.streamWordB |= 2;
        } else if (element->usage == kUsageBlendIndices) {
            flags.variantBits |= kVariantSkinned;
            flags.streamWordA |= 2;
            flags.streamWordB |= 4;
        }
    }
    return flags;
}

// Looks the declaration up from the description's text, so it works before any material is made.
// An unknown shader or parameter gives 0, the same as one that is not gamma coded.
int32_t paramTextureFlags(const MaterialDesc& desc, const char* paramName) {
    const ShaderDecl* decl = declOfDesc(desc);
    if (decl == nullptr || paramName == nullptr) return 0;
    for (const ShaderDeclParam& param : decl->params) {
        if (std::strcmp(param.name, paramName) == 0) return (param.flags & ShaderDeclParam::kGammaCoded) != 0 ? 8 : 0;
    }
    return 0;
}

}  // namespace Tolm_render
