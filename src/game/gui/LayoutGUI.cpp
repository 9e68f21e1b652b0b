#include "game/gui/LayoutGUI.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/core/FatalAssert.h"
#include "engine/core/Log.h"
#include "engine/files/LineFiles.h"
#include "engine/files/PathLookup.h"
#include "engine/strings/TextTokens.h"
#include "engine/strings/WideNarrow.h"
#include "game/gui/ElementGUI.h"
#include "game/gui/GuiState.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"

namespace {

constexpr const char* kLayoutFile = "layers_JX.txt";
// "layer", image file, layer name, x, y, width, height.
constexpr size_t kLayerTokens = 7;

std::vector<ElementGUIRecognizer*>& recognizers() {
    static std::vector<ElementGUIRecognizer*> list;
    return list;
}

std::vector<std::string> nameParts(const std::string& name) {
    std::vector<std::string> parts;
    Tolm::splitNarrow(name, parts, "_", false);
    return parts;
}

std::string part(const std::vector<std::string>& parts, size_t i) { return i < parts.size() ? parts[i] : std::string(); }

// The line's tokens, valid until the next call on the same thread when the source has none
// split beforehand.
const std::vector<std::string>& tokensAt(const LayoutSource& source, int index) {
    static const std::vector<std::string> none;
    if (source.lines == nullptr || index < 0 || index >= static_cast<int>(source.lines->size())) return none;
    if (source.tokens != nullptr && source.tokens->size() == source.lines->size())
        return (*source.tokens)[static_cast<size_t>(index)];
    thread_local std::vector<std::string> split;
    split = layoutTokens((*source.lines)[static_cast<size_t>(index)]);
    return split;
}

// The screen rectangle of a layer line, or false (logged) when the line is short.
bool layerRect(const LayoutSource& source, int index, const std::vector<std::string>& tokens, Tolm::Rect& rect,
               Tolm::Rect* pixels = nullptr) {
    if (tokens.size() < kLayerTokens) {
        Tolm::logWarning(Tolm::engineLog, "Layout %s%s, line %d: a layer needs seven tokens; line skipped\n",
                         source.folder.c_str(), kLayoutFile, index + 1);
        return false;
    }
    float v[4];
    for (int k = 0; k < 4; ++k) v[k] = std::strtof(tokens[3 + static_cast<size_t>(k)].c_str(), nullptr);
    if (pixels != nullptr) *pixels = {v[0], v[1], v[2], v[3]};
    const float w = static_cast<float>(source.canvasWidth);
    const float h = static_cast<float>(source.canvasHeight);
    rect = Tolm::canvasToScreen(Tolm::Rect{v[0] / w, v[1] / h, v[2] / w, v[3] / h}, uiScale());
    return true;
}

// The layer's image path, or false when the file name would leave the data folders (logged).
bool imagePath(const LayoutSource& source, const std::string& file, std::string& path) {
    if (!Tolm::acceptDataPath(file)) return false;
    path = source.folder + file;
    return true;
}

guiLabel* buildLabel(const LayoutSource& source, int& index, Tolm::WString& name,
                     const std::map<Tolm::WString, Tolm::FontRecord>* fonts) {
    const std::vector<std::string>& tokens = tokensAt(source, index);
    if (tokens.size() < 3 || tokens[0] != "layer") return nullptr;
    const std::vector<std::string> parts = nameParts(tokens[2]);
    if (part(parts, 0) != "LABEL") return nullptr;
    Tolm::Rect rect;
    if (!layerRect(source, index, tokens, rect)) return nullptr;
    const Tolm::WString font = Tolm::widen(part(parts, 2));
    guiLabel* label = nullptr;
    if (fonts != nullptr) {
        const auto found = fonts->find(font);
        Tolm::fatalAssert(found != fonts->end(), "Nie ma takiego fonta jak " + part(parts, 2));
        label = new guiLabel(rect, found->second);
    } else {
        label = new guiLabel(rect, font);
    }
    name = Tolm::widen("LABEL_" + part(parts, 1));
    ++index;
    return label;
}

}  // namespace

std::vector<std::string> layoutTokens(const std::string& line) {
    std::vector<std::string> tokens;
    Tolm::splitNarrow(line, tokens, "` ", false);
    return tokens;
}

void registerRecognizer(ElementGUIRecognizer* recognizer) { recognizers().push_back(recognizer); }

void registerStandardRecognizers() {
    registerRecognizer(recognizerCanvas::instance());
    registerRecognizer(recognizerButton::instance());
    registerRecognizer(recognizerLabel::instance());
}

void clearRecognizersForTests() { recognizers().clear(); }

ElementGUI* recognizerCanvas::recognize(Tolm::WString& name, const LayoutSource& source, int& index) {
    const std::vector<std::string>& tokens = tokensAt(source, index);
    if (tokens.size() < 3 || tokens[0] != "layer" || part(nameParts(tokens[2]), 0) != "CANVAS") return nullptr;
    Tolm::Rect rect;
    Tolm::Rect pixels;
    std::string path;
    if (!layerRect(source, index, tokens, rect, &pixels) || !imagePath(source, tokens[1], path)) return nullptr;
    auto* canvas = new guiCanvas(path, rect);
    if (source.textureFlag == 1) {
        // The picture sits at the top left of a power-of-two texture.
        const Tolm::Rect uv = Tolm::uvRectInPow2Texture(Tolm::Rect{0.0f, 0.0f, pixels.width, pixels.height});
        canvas->setTexCoords(uv.x, uv.y, uv.width, uv.height);
    }
    name = Tolm::widen(tokens[2]);
    ++index;
    return canvas;
}

ElementGUI* recognizerLabel::recognize(Tolm::WString& name, const LayoutSource& source, int& index) {
    return buildLabel(source, index, name, nullptr);
}

ElementGUI* recognizerFontLabel::recognize(Tolm::WString& name, const LayoutSource& source, int& index) {
    return buildLabel(source, index, name, &fonts_);
}

ElementGUI* recognizerButton::recognize(Tolm::WString& name, const LayoutSource& source, int& index) {
    const std::vector<std::string> first = tokensAt(source, index);
    if (first.size() < 2 || first[0] != "groupBegin" || part(nameParts(first[1]), 0) != "BTN") return nullptr;
    std::string paths[guiButton::kStates];
    Tolm::Rect rects[guiButton::kStates];
    Tolm::Rect captionRect;
    Tolm::WString captionFont;
    std::string groupName = first[1];
    const int count = static_cast<int>(source.lines->size());
    ++index;
    for (; index < count; ++index) {
        const std::vector<std::string>& tokens = tokensAt(source, index);
        if (!tokens.empty() && tokens[0] == "groupEnd") {
            if (tokens.size() > 1) groupName = tokens[1];
            break;
        }
        if (tokens.empty() || tokens[0] != "layer") continue;
        Tolm::Rect rect;
        if (!layerRect(source, index, tokens, rect)) continue;
        const std::string layerName = tokens.size() > 2 ? tokens[2] : std::string();
        const std::vector<std::string> parts = nameParts(layerName);
        if (part(parts, 0) == "LABEL") {
            captionRect = rect;
            captionFont = Tolm::widen(part(parts, 2));
            continue;
        }
        std::string path;
        if (layerName != "NORMAL" && layerName != "OVER" && layerName != "CLICK") continue;
        if (!imagePath(source, tokens[1], path)) continue;
        if (layerName == "NORMAL") {
            paths[guiButton::kNormal] = path;
            rects[guiButton::kNormal] = rect;
            for (int s : {guiButton::kOver, guiButton::kClick})
                if (paths[s].empty()) {
                    paths[s] = path;
                    rects[s] = rect;
                }
        } else if (layerName == "OVER") {
            if (paths[guiButton::kClick].empty() || paths[guiButton::kClick] == paths[guiButton::kNormal]) {
                paths[guiButton::kClick] = path;
                rects[guiButton::kClick] = rect;
            }
            paths[guiButton::kOver] = path;
            rects[guiButton::kOver] = rect;
        } else {
            paths[guiButton::kClick] = path;
            rects[guiButton::kClick] = rect;
        }
    }
    if (index >= count)
        Tolm::logWarning(Tolm::engineLog, "Layout %s%s: button group %s has no groupEnd; it ends with the file\n",
                         source.folder.c_str(), kLayoutFile, groupName.c_str());
    name = Tolm::widen(groupName);
    return new guiButton(paths, rects, captionRect, captionFont);
}

LayoutGUI::~LayoutGUI() {
    clear();
    helperRects_.clear();
    layerImagePaths_.clear();
}

void LayoutGUI::clear() {
    for (auto& [name, element] : elements_) delete element;
    elements_.clear();
}

void LayoutGUI::load(const std::string& folder) {
    std::vector<std::string> lines;
    Tolm::readNarrowLines(lines, folder + kLayoutFile);
    loadLines(folder, lines);
}

void LayoutGUI::loadLines(const std::string& folder, const std::vector<std::string>& lines) {
    clear();
    std::vector<std::vector<std::string>> tokens;
    tokens.reserve(lines.size());
    for (const std::string& line : lines) tokens.push_back(layoutTokens(line));
    LayoutSource source;
    source.lines = &lines;
    source.tokens = &tokens;
    source.folder = folder;
    if (lines.empty() ||
        std::sscanf(lines[0].c_str(), "%d, %d, %d", &source.canvasWidth, &source.canvasHeight, &source.textureFlag) <
            2 ||
        source.canvasWidth <= 0 || source.canvasHeight <= 0) {
        Tolm::logWarning(Tolm::engineLog, "Layout %s%s is missing or has no canvas size; no elements built\n",
                         folder.c_str(), kLayoutFile);
        return;
    }

    std::vector<ElementGUIRecognizer*> asked;
    recognizerFontLabel fontLabels(labelFonts_);
    if (useLabelFonts_) asked.push_back(&fontLabels);
    asked.insert(asked.end(), recognizers().begin(), recognizers().end());

    const int count = static_cast<int>(lines.size());
    int i = 1;
    while (i < count) {
        const std::vector<std::string>& lineTokens = tokens[static_cast<size_t>(i)];
        if (lineTokens.size() > 2 && lineTokens[0] == "layer" && part(nameParts(lineTokens[2]), 0) == "HELPER") {
            Tolm::Rect rect;
            std::string path;
            if (layerRect(source, i, lineTokens, rect) && imagePath(source, lineTokens[1], path)) {
                const Tolm::WString key = Tolm::widen("HELPER_" + part(nameParts(lineTokens[2]), 1));
                helperRects_[key] = rect;
                layerImagePaths_[key] = path;
            }
            ++i;
            continue;
        }
        ElementGUI* built = nullptr;
        for (ElementGUIRecognizer* recognizer : asked) {
            Tolm::WString name;
            built = recognizer->recognize(name, source, i);
            if (built != nullptr) {
                elements_.emplace_back(name, built);
                break;
            }
        }
        if (built == nullptr) ++i;
    }
    std::printf("end\n");
}

void LayoutGUI::updateAll() {
    for (auto& entry : elements_) entry.second->update();
}

void LayoutGUI::drawAll() {
    for (auto& entry : elements_) entry.second->draw();
}

void LayoutGUI::resetAll() {
    for (auto& entry : elements_) entry.second->reset();
}

void LayoutGUI::loadAll(Modul* owner) {
    for (auto& entry : elements_) entry.second->loadResources(owner);
}

ElementGUI* LayoutGUI::element(const Tolm::WString& name) const {
    for (const auto& entry : elements_)
        if (entry.first == name) return entry.second;
    return nullptr;
}

namespace {
bool listed(const std::vector<Tolm::WString>& names, const Tolm::WString& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}
}  // namespace

void LayoutGUI::hideAllExcept(int ms, const std::vector<Tolm::WString>& except) {
    for (auto& [name, element] : elements_)
        if (!listed(except, name)) element->hide(ms);
}

void LayoutGUI::showAllExcept(int ms, const std::vector<Tolm::WString>& except) {
    for (auto& [name, element] : elements_)
        if (!listed(except, name)) element->show(ms);
}

bool LayoutGUI::allShownExcept(const std::vector<Tolm::WString>& except) const {
    for (const auto& [name, element] : elements_)
        if (!listed(except, name) && !element->isShown()) return false;
    return true;
}

bool LayoutGUI::allHiddenExcept(const std::vector<Tolm::WString>& except) const {
    for (const auto& [name, element] : elements_)
        if (!listed(except, name) && !element->isHidden()) return false;
    return true;
}

void LayoutGUI::setLabelFonts(const std::map<Tolm::WString, Tolm::FontRecord>& fonts) {
    labelFonts_ = fonts;
    useLabelFonts_ = true;
}

Tolm::Rect LayoutGUI::helperRect(const Tolm::WString& name) {
    const auto found = helperRects_.find(name);
    Tolm::fatalAssert(found != helperRects_.end(), "Nie ma takiego Helpera:" + Tolm::narrow(name));
    return found->second;
}

std::string LayoutGUI::layerImagePath(const Tolm::WString& name) {
    const auto found = layerImagePaths_.find(name);
    if (found != layerImagePaths_.end()) return found->second;
    for (const auto& [key, path] : layerImagePaths_)
        std::printf("ZZZZZ: %s !!!!!! %s \n", Tolm::narrow(key).c_str(), path.c_str());
    layerImagePaths_[name] = std::string();
    return std::string();
}
