/*
 * Turns a layout text file into GUI elements and then serves them by name. Loading splits the
 * lines into tokens, reads the canvas size from the first line and offers each later line to the
 * registered recognizers in turn; the first one that builds an element wins. HELPER layers build
 * no element and are kept as a rectangle and an image path. The element names share one pool, and
 * a table sorted by hash points at the elements, so the pool has to be complete before the names
 * view it and the table is built last. The layout owns its elements and deletes them on the next
 * load or in its destructor.
 */
#include "game/gui/LayoutGUI.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "engine/core/FatalAssert.h"
#include "engine/core/Log.h"
#include "engine/core/MissedLookup.h"
#include "engine/files/PathLookup.h"
#include "engine/strings/WideNarrow.h"
#include "game/gui/ElementGUI.h"
#include "game/gui/LayoutText.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/shell/GuiState.h"

namespace {

// Joined straight onto the folder, so the folder string has to bring its own trailing separator.
constexpr const char* kLayoutFile = "layers_JX.txt";
// "layer", image file, layer name, x, y, width, height.
constexpr size_t kLayerTokens = 7;

using Tokens = std::span<const std::string_view>;

// The list is created on first use, so a recognizer can be registered before main starts. It holds
// plain pointers and deletes none of them; their order is the order in which a load asks them.
std::vector<ElementGUIRecognizer*>& recognizers() {
    static std::vector<ElementGUIRecognizer*> list;
    return list;
}

// The index-th part of a layer name split at underscores, empty parts skipped; empty when the
// name has fewer parts.
std::string_view namePart(std::string_view name, size_t index) {
    size_t at = 0;
    for (;;) {
        while (at < name.size() && name[at] == '_') ++at;
        if (at >= name.size()) return {};
        const size_t end = std::min(name.find('_', at), name.size());
        if (index == 0) return name.substr(at, end - at);
        // For "LABEL__score_big" and index 2 the loop passes "LABEL" and "score" and returns
        // "big": the doubled underscore uses up no index.
        --index;
        at = end;
    }
}

// Tolm::widen's units (each byte sign-extended), without a narrow copy first.
void appendWidened(Tolm::WString& wide, std::string_view text) {
    // The sign extension matters for bytes from 0x80 up: 0xE9 becomes 0xFFE9, not 0x00E9. A name
    // searched for later has to be widened the same way to match.
    const size_t at = wide.size();
    wide.resize(at + text.size());
    std::transform(text.begin(), text.end(), wide.begin() + static_cast<std::ptrdiff_t>(at),
                   [](char c) { return static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(c))); });
}

// The shared copy of a font name from the layout (layouts are loaded on the main thread only).
const Tolm::WString& fontNamed(std::string_view name) {
    // Static so that its capacity is reused from one font name to the next; this shared buffer is
    // what ties the function to one thread.
    static Tolm::WString wide;
    wide.clear();
    appendWidened(wide, name);
    return Tolm::internedFontName(wide);
}

// strtof's value of the token. Plain integers of up to seven digits, which every layout
// writes, are exact floats and need no library call.
float number(std::string_view token) {
    // Seven digits reach 9,999,999, below 2^24 = 16,777,216, up to which a float holds every
    // integer. Eight digits could pass that limit and be rounded twice.
    constexpr size_t kExactDigits = 7;
    if (!token.empty() && token.size() <= kExactDigits &&
        std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int32_t value = 0;
        for (char c : token) value = value * 10 + (c - '0');
        return static_cast<float>(value);
    }
    // A token is a view with no terminator, which strtof needs. Up to 63 characters fit here with
    // the added zero; longer tokens go through a string.
    char digits[64];
    if (token.size() < sizeof digits) {
        token.copy(digits, token.size());
        digits[token.size()] = '\0';
        return std::strtof(digits, nullptr);
    }
    return std::strtof(std::string(token).c_str(), nullptr);
}

// The screen rectangle of a layer line, or false (logged) when the line is short.
bool layerRect(const LayoutSource& source, int index, Tokens tokens, Tolm::Rect& rect, Tolm::Rect* pixels = nullptr) {
    // Checked before anything is written, so on false both output rectangles keep their old
    // values. The log counts lines from 1, hence index + 1.
    if (tokens.size() < kLayerTokens) {
        Tolm::logWarning(Tolm::engineLog, "Layout %s%s, line %d: a layer needs seven tokens; line skipped\n",
                         source.folder.c_str(), kLayoutFile, index + 1);
        return false;
    }
    float v[4];
    for (size_t k = 0; k < 4; ++k) v[k] = number(tokens[3 + k]);
    if (pixels != nullptr) *pixels = {v[0], v[1], v[2], v[3]};
    // Dividing by the canvas size gives fractions of the canvas: x = 512 on a canvas 1024 wide
    // becomes 0.5. Neither size can be zero, as loadLines stops before any layer is read in that
    // case.
    const float w = static_cast<float>(source.canvasWidth);
    const float h = static_cast<float>(source.canvasHeight);
    rect = Tolm::canvasToScreen(Tolm::Rect{v[0] / w, v[1] / h, v[2] / w, v[3] / h}, uiScale());
    return true;
}

// The layer's image path, or false when the file name would leave the data folders (logged).
bool imagePath(const LayoutSource& source, std::string_view file, std::string& path) {
    if (!Tolm::acceptDataPath(file)) return false;
    path.reserve(source.folder.size() + file.size());
    path.assign(source.folder).append(file);
    return true;
}

// Lookups compare hashes, and names only on a hash match.
uint64_t nameHash(Tolm::WStringView name) { return std::hash<Tolm::WStringView>{}(name); }

// An element built from the layout, its name still as a place in the name pool.
struct BuiltElement {
    // An offset stays right when the growing pool moves its characters to new memory; a view taken
    // this early would dangle.
    size_t nameAt;
    size_t nameLength;
    ElementGUI* element;
};

// Three tokens are enough to read the layer's name; layerRect checks for the full seven.
bool isLayer(Tokens tokens, std::string_view kind) {
    return tokens.size() >= 3 && tokens[0] == "layer" && namePart(tokens[2], 0) == kind;
}

// Shared by both label recognizers: with a font map the label gets the record found there, without
// one it gets the font's name. The index moves on just when a label is built, so after a null the
// next recognizer sees the same line.
guiLabel* buildLabel(const LayoutSource& source, int& index, Tolm::WString& name,
                     const std::map<Tolm::WString, Tolm::FontRecord>* fonts) {
    const Tokens tokens = source.line(index);
    if (!isLayer(tokens, "LABEL")) return nullptr;
    Tolm::Rect rect;
    if (!layerRect(source, index, tokens, rect)) return nullptr;
    const std::string_view fontName = namePart(tokens[2], 2);
    const Tolm::WString& font = fontNamed(fontName);
    guiLabel* label = nullptr;
    if (fonts != nullptr) {
        const auto found = fonts->find(font);
        // The next line dereferences the search result, so a font missing from the map has to end
        // here.
        if (found == fonts->end()) Tolm::fatalAssert(false, "Nie ma takiego fonta jak " + std::string(fontName));
        label = new guiLabel(rect, found->second);
    } else {
        label = new guiLabel(rect, font);
    }
    // The font part is left out of the element's name: "LABEL_score_big" is found as "LABEL_score"
    // and uses the font "big".
    name = u"LABEL_";
    appendWidened(name, namePart(tokens[2], 1));
    ++index;
    return label;
}

}  // namespace

std::span<const std::string_view> LayoutSource::line(int index) const {
    // An index outside the file gives an empty span, so recognizers can test the token count
    // without checking the index first.
    if (index < 0 || index >= lineCount || starts.size() != static_cast<size_t>(lineCount) + 1) return {};
    const size_t first = starts[static_cast<size_t>(index)];
    return Tokens(tokens).subspan(first, starts[static_cast<size_t>(index) + 1] - first);
}

// The tokens are views into the line, so its characters must outlive them. Runs of separators
// produce no empty tokens, and a tab does not separate.
void appendLayoutTokens(std::string_view line, std::vector<std::string_view>& tokens) {
    const auto separates = [](char c) { return c == ' ' || c == '`'; };
    const char* at = line.data();
    const char* const end = at + line.size();
    while (at < end) {
        while (at < end && separates(*at)) ++at;
        const char* const start = at;
        while (at < end && !separates(*at)) ++at;
        if (at > start) tokens.emplace_back(start, static_cast<size_t>(at - start));
    }
}

void registerRecognizer(ElementGUIRecognizer* recognizer) { recognizers().push_back(recognizer); }

// Each call appends to the list, so calling this again would enter the same three recognizers a
// second time.
void registerStandardRecognizers() {
    registerRecognizer(recognizerCanvas::instance());
    registerRecognizer(recognizerButton::instance());
    registerRecognizer(recognizerLabel::instance());
}

void clearRecognizersForTests() { recognizers().clear(); }

// A line that is short or has a refused path gives null with the index unmoved, and the load then
// steps over it.
ElementGUI* recognizerCanvas::recognize(Tolm::WString& name, const LayoutSource& source, int& index) {
    const Tokens tokens = source.line(index);
    if (!isLayer(tokens, "CANVAS")) return nullptr;
    Tolm::Rect rect;
    Tolm::Rect pixels;
    std::string path;
    if (!layerRect(source, index, tokens, rect, &pixels) || !imagePath(source, tokens[1], path)) return nullptr;
    auto* canvas = new guiCanvas(std::move(path), rect);
    // The rectangle is already converted to the screen, so the texture coordinates are worked out
    // from the layout's own pixel width and height.
    if (source.textureFlag == 1) {
        // The picture sits at the top left of a power-of-two texture.
        const Tolm::Rect uv = Tolm::uvRectInPow2Texture(Tolm::Rect{0.0f, 0.0f, pixels.width, pixels.height});
        canvas->setTexCoords(uv.x, uv.y, uv.width, uv.height);
    }
    // A canvas keeps its whole layer name, unlike a label, which loses its font part.
    name.clear();
    appendWidened(name, tokens[2]);
    ++index;
    return canvas;
}

ElementGUI* recognizerLabel::recognize(Tolm::WString& name, const LayoutSource& source, int& index) {
    return buildLabel(source, index, name, nullptr);
}

ElementGUI* recognizerFontLabel::recognize(Tolm::WString& name, const LayoutSource& source, int& index) {
    return buildLabel(source, index, name, &fonts_);
}

// Reads a whole group and builds one button from its layers. Once the opening line matches, a
// button is returned even if the group has no usable layer. The index is left on the groupEnd
// line, which the standard recognizers refuse, so the load steps over it.
ElementGUI* recognizerButton::recognize(Tolm::WString& name, const LayoutSource& source, int& index) {
    const Tokens first = source.line(index);
    // A group of another kind is refused here, and the load then treats the layers inside it as
    // separate lines.
    if (first.size() < 2 || first[0] != "groupBegin" || namePart(first[1], 0) != "BTN") return nullptr;
    // Each state's image file as the layout names it; the paths are made once at the end.
    std::string_view files[guiButton::kStates];
    Tolm::Rect rects[guiButton::kStates];
    Tolm::Rect captionRect;
    std::string_view captionFont;
    std::string_view groupName = first[1];
    const int count = source.lineCount;
    ++index;
    for (; index < count; ++index) {
        const Tokens tokens = source.line(index);
        if (!tokens.empty() && tokens[0] == "groupEnd") {
            // A name on the closing line replaces the one from the opening line.
            if (tokens.size() > 1) groupName = tokens[1];
            break;
        }
        if (tokens.empty() || tokens[0] != "layer") continue;
        Tolm::Rect rect;
        if (!layerRect(source, index, tokens, rect)) continue;
        const std::string_view layerName = tokens.size() > 2 ? tokens[2] : std::string_view();
        // The LABEL layer gives the caption's place and font and becomes no element of its own; if
        // there are several, the last one counts.
        if (namePart(layerName, 0) == "LABEL") {
            captionRect = rect;
            captionFont = namePart(layerName, 2);
            continue;
        }
        if (layerName != "NORMAL" && layerName != "OVER" && layerName != "CLICK") continue;
        const std::string_view file = tokens[1];
        if (!Tolm::acceptDataPath(file)) continue;
        if (layerName == "NORMAL") {
            files[guiButton::kNormal] = file;
            rects[guiButton::kNormal] = rect;
            for (int s : {guiButton::kOver, guiButton::kClick})
                if (files[s].empty()) {
                    files[s] = file;
                    rects[s] = rect;
                }
        } else if (layerName == "OVER") {
            // OVER also serves as the pressed picture while CLICK is empty or still has NORMAL's
            // file. With NORMAL a, OVER b and no CLICK, the pressed state shows b; a CLICK c read
            // before or after gives c.
            if (files[guiButton::kClick].empty() || files[guiButton::kClick] == files[guiButton::kNormal]) {
                files[guiButton::kClick] = file;
                rects[guiButton::kClick] = rect;
            }
            files[guiButton::kOver] = file;
            rects[guiButton::kOver] = rect;
        } else {
            files[guiButton::kClick] = file;
            rects[guiButton::kClick] = rect;
        }
    }
    std::array<std::string, guiButton::kStates> paths;
    // A state without a file keeps an empty path; joining regardless would leave it with the bare
    // folder.
    for (int s = 0; s < guiButton::kStates; ++s)
        if (!files[s].empty()) paths[static_cast<size_t>(s)].assign(source.folder).append(files[s]);
    // The loop ran out of lines without meeting groupEnd. With groupEnd on the very last line the
    // index is count - 1, and nothing is logged.
    if (index >= count)
        Tolm::logWarning(Tolm::engineLog, "Layout %s%s: button group %s has no groupEnd; it ends with the file\n",
                         source.folder.c_str(), kLayoutFile, std::string(groupName).c_str());
    name.clear();
    appendWidened(name, groupName);
    return new guiButton(std::move(paths), rects, captionRect, fontNamed(captionFont));
}

LayoutGUI::~LayoutGUI() {
    clear();
    helpers_.clear();
}

// The entries of elements_ view names_, so the pool is emptied after them. The helpers are not
// touched: they outlast a reload until a helper of the same name replaces them.
void LayoutGUI::clear() {
    byName_.clear();
    for (auto& [name, element] : elements_) delete element;
    elements_.clear();
    names_.clear();
}

void LayoutGUI::load(const std::string& folder) {
    // Declared here so that it lives until loadLines returns; the lines are views and own no
    // characters.
    std::string text;
    std::vector<std::string_view> lines;
    readLayoutLines(folder + kLayoutFile, text, lines);
    loadLines(folder, lines);
}

void LayoutGUI::loadLines(const std::string& folder, const std::vector<std::string>& lines) {
    loadLines(folder, std::vector<std::string_view>(lines.begin(), lines.end()));
}

void LayoutGUI::loadLines(const std::string& folder, const std::vector<std::string_view>& lines) {
    // Comes before the header check, so a load that fails leaves an empty layout, not the previous
    // one.
    clear();
    LayoutSource source;
    source.lineCount = static_cast<int>(lines.size());
    source.starts.reserve(lines.size() + 1);
    source.tokens.reserve(lines.size() * kLayerTokens);
    for (std::string_view line : lines) {
        source.starts.push_back(source.tokens.size());
        appendLayoutTokens(line, source.tokens);
    }
    // This closing entry makes starts one longer than the line count, which LayoutSource::line
    // requires before it returns any tokens.
    source.starts.push_back(source.tokens.size());
    source.folder = folder;
    // Set before the header check as well, so missed lookups in an empty layout are still logged
    // with the file's path.
    source_ = folder + kLayoutFile;
    // Two numbers are enough, since the texture flag may be absent. The line is copied because
    // sscanf needs a terminated string.
    if (lines.empty() ||
        std::sscanf(std::string(lines[0]).c_str(), "%d, %d, %d", &source.canvasWidth, &source.canvasHeight,
                    &source.textureFlag) < 2 ||
        source.canvasWidth <= 0 || source.canvasHeight <= 0) {
        Tolm::logWarning(Tolm::engineLog, "Layout %s%s is missing or has no canvas size; no elements built\n",
                         folder.c_str(), kLayoutFile);
        return;
    }

    std::vector<ElementGUIRecognizer*> asked;
    recognizerFontLabel fontLabels(labelFonts_);
    // Asked before the registered recognizers, so a LABEL line gets its font from the given
    // records and not by name. The recognizer is a local object, so its pointer stays in this
    // call's list.
    if (useLabelFonts_) asked.push_back(&fontLabels);
    asked.insert(asked.end(), recognizers().begin(), recognizers().end());

    const int count = source.lineCount;
    // One buffer reused for every name the recognizers write; the names go into the pool.
    Tolm::WString name;
    std::vector<BuiltElement> builtElements;
    int i = 1;
    while (i < count) {
        const Tokens lineTokens = source.line(i);
        // Helpers are taken out before any recognizer is asked. The key drops whatever follows the
        // second name part, and a later helper with the same key overwrites the earlier one.
        if (isLayer(lineTokens, "HELPER")) {
            Tolm::Rect rect;
            std::string path;
            if (layerRect(source, i, lineTokens, rect) && imagePath(source, lineTokens[1], path)) {
                Tolm::WString key = u"HELPER_";
                appendWidened(key, namePart(lineTokens[2], 1));
                Helper& helper = helpers_[std::move(key)];
                helper.rect = rect;
                helper.imagePath = std::move(path);
            }
            ++i;
            continue;
        }
        ElementGUI* built = nullptr;
        for (ElementGUIRecognizer* recognizer : asked) {
            // Emptied for each recognizer, so nothing a previous one wrote can end up in the name.
            name.clear();
            built = recognizer->recognize(name, source, i);
            if (built != nullptr) {
                // The pool's size is read before the name is appended, so it is the name's start:
                // after "LABEL_a" alone, the next name starts at 7.
                builtElements.push_back({names_.size(), name.size(), built});
                names_ += name;
                break;
            }
        }
        // Nothing was built, so the line is stepped over; this also covers blank lines and
        // leftover groupEnd lines.
        if (built == nullptr) ++i;
    }
    // The pool is complete: the names can view it now.
    elements_.reserve(builtElements.size());
    for (const BuiltElement& element : builtElements)
        elements_.emplace_back(Tolm::WStringView(names_).substr(element.nameAt, element.nameLength), element.element);
    indexElements();
    std::printf("end\n");
}

void LayoutGUI::indexElements() {
    byName_.reserve(elements_.size());
    // Positions are indexes into elements_, so the table is right just for the list it was built
    // from. The position breaks ties between equal hashes, which keeps duplicate names in layout
    // order.
    for (uint32_t i = 0; i < elements_.size(); ++i) byName_.push_back({nameHash(elements_[i].first), i});
    std::sort(byName_.begin(), byName_.end(), [](const NameKey& a, const NameKey& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.position < b.position;
    });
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
    // The byte counts that loadResources returns are not used here.
    for (auto& entry : elements_) entry.second->loadResources(owner);
}

// For names that are expected to exist: a miss is logged with the layout's path. The Probe
// overload of findElement does the same search without the log entry.
ElementGUI* LayoutGUI::element(Tolm::WStringView name) const {
    ElementGUI* found = lookUpElement(name);
    if (found == nullptr) Tolm::logMissedLookup(source_, Tolm::narrow(Tolm::WString(name)));
    return found;
}

ElementGUI* LayoutGUI::findElement(Tolm::WStringView name, Tolm::Probe) const { return lookUpElement(name); }

ElementGUI* LayoutGUI::lookUpElement(Tolm::WStringView name) const {
    // Equal hashes sit in layout order, so the first equal name found is the layout's first.
    const uint64_t hash = nameHash(name);
    // Finds the first entry with this hash; the loop then compares real names, because two
    // different names can share a hash.
    auto at = std::lower_bound(byName_.begin(), byName_.end(), hash,
                               [](const NameKey& key, uint64_t wanted) { return key.hash < wanted; });
    for (; at != byName_.end() && at->hash == hash; ++at)
        if (elements_[at->position].first == name) return elements_[at->position].second;
    return nullptr;
}

namespace {
bool listed(const std::vector<Tolm::WString>& names, Tolm::WStringView name) {
    // An exact comparison, so a listed name that the layout lacks has no effect.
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
    // Not the opposite of allShownExcept: with one element shown and another hidden, both answer
    // false.
    for (const auto& [name, element] : elements_)
        if (!listed(except, name) && !element->isHidden()) return false;
    return true;
}

// The records are copied and take effect at the next load; labels already built keep their fonts.
// No method here switches this off again.
void LayoutGUI::setLabelFonts(const std::map<Tolm::WString, Tolm::FontRecord>& fonts) {
    labelFonts_ = fonts;
    useLabelFonts_ = true;
}

const Tolm::Rect* LayoutGUI::lookUpHelper(const Tolm::WString& name) const {
    const auto found = helpers_.find(name);
    // An entry can exist without a rectangle, as layerImagePath leaves one after a miss, and it
    // counts as not found. The pointer leads into the layout's own entry.
    return found != helpers_.end() && found->second.rect ? &*found->second.rect : nullptr;
}

const Tolm::Rect* LayoutGUI::findHelper(const Tolm::WString& name, Tolm::Probe) const { return lookUpHelper(name); }

const Tolm::Rect* LayoutGUI::findHelper(const Tolm::WString& name) const {
    const Tolm::Rect* found = lookUpHelper(name);
    if (found == nullptr) Tolm::logMissedLookup(source_, Tolm::narrow(name));
    return found;
}

// For helpers a screen cannot do without: a missing one is logged by findHelper and is then fatal
// here.
Tolm::Rect LayoutGUI::helperRect(const Tolm::WString& name) {
    const Tolm::Rect* found = findHelper(name);
    if (found == nullptr) Tolm::fatalAssert(false, "Nie ma takiego Helpera:" + Tolm::narrow(name));
    return *found;
}

std::string LayoutGUI::layerImagePath(const Tolm::WString& name) {
    const auto found = helpers_.find(name);
    if (found != helpers_.end()) return found->second.imagePath;
    for (const auto& [key, helper] : helpers_)
        std::printf("ZZZZZ: %s !!!!!! %s \n", Tolm::narrow(key).c_str(), helper.imagePath.c_str());
    Tolm::logMissedLookup(source_, Tolm::narrow(name));
    // The empty entry makes the next request for this name return an empty path from the map,
    // without printing the list and logging again. It is added after the listing, so it does not
    // appear there.
    helpers_[name] = Helper{};
    return std::string();
}
