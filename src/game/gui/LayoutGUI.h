#pragma once
// A screen's interface read from its folder's "layers_JX.txt": a header line "w, h, flag"
// giving the canvas size in pixels and the texture flag, then layer lines ("layer", image
// file, layer name, x, y, width, height) and button groups ("groupBegin" name ... "groupEnd"
// name). Layers become elements through the registered recognizers; "HELPER_" layers become
// named screen rectangles and image paths that code places its own drawing with.
//
// Main thread only.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/LookupProbes.h"
#include "engine/core/WideString.h"
#include "engine/math/Screen.h"
#include "game/shell/Fonts.h"
#include "game/shell/Singleton.h"

class ElementGUI;
class Modul;

// What a recognizer reads: the canvas size and texture flag, every line's tokens, the folder.
// The tokens view the file's text, which outlives the recognizers' calls.
struct LayoutSource {
    int canvasWidth = 0;
    int canvasHeight = 0;
    int textureFlag = 0;
    int lineCount = 0;
    // Line i's tokens are tokens[starts[i]] up to tokens[starts[i + 1]].
    std::vector<std::string_view> tokens;
    std::vector<size_t> starts;
    std::string folder;

    // The line's tokens; none for an index outside the file.
    std::span<const std::string_view> line(int index) const;
};

// Turns the line at index (and, for a group, the lines after it) into an element, moving the
// index past what it took; null when the line is not its kind.
class ElementGUIRecognizer {
public:
    virtual ElementGUI* recognize(Tolm::WString& name, const LayoutSource& source, int& index) = 0;
    virtual ~ElementGUIRecognizer() = default;
};

class recognizerCanvas : public ElementGUIRecognizer, public Singleton<recognizerCanvas> {
public:
    ElementGUI* recognize(Tolm::WString& name, const LayoutSource& source, int& index) override;
};

class recognizerButton : public ElementGUIRecognizer, public Singleton<recognizerButton> {
public:
    ElementGUI* recognize(Tolm::WString& name, const LayoutSource& source, int& index) override;
};

class recognizerLabel : public ElementGUIRecognizer, public Singleton<recognizerLabel> {
public:
    ElementGUI* recognize(Tolm::WString& name, const LayoutSource& source, int& index) override;
};

// Labels built with font records instead of font names; every label's font must be in the map,
// which must outlive the recognizer.
class recognizerFontLabel : public ElementGUIRecognizer {
public:
    explicit recognizerFontLabel(const std::map<Tolm::WString, Tolm::FontRecord>& fonts) : fonts_(fonts) {}
    ElementGUI* recognize(Tolm::WString& name, const LayoutSource& source, int& index) override;

private:
    const std::map<Tolm::WString, Tolm::FontRecord>& fonts_;
};

// Appends to the program-wide recognizer list, asked in registration order.
void registerRecognizer(ElementGUIRecognizer* recognizer);
// The start-up registration: canvas, button, label.
void registerStandardRecognizers();
// Empties the list (the recognizers are singletons and stay).
void clearRecognizersForTests();

// Appends the tokens of a layout line: split at backticks and spaces, no empty tokens.
void appendLayoutTokens(std::string_view line, std::vector<std::string_view>& tokens);

class LayoutGUI {
public:
    LayoutGUI() = default;
    ~LayoutGUI();
    LayoutGUI(const LayoutGUI&) = delete;
    LayoutGUI& operator=(const LayoutGUI&) = delete;

    // Deletes every element.
    void clear();
    // Rebuilds the elements from folder (ending with "/") + "layers_JX.txt"; helper entries
    // are overwritten by key and otherwise kept. A missing file or a bad header builds nothing.
    void load(const std::string& folder);
    // The same from the file's lines.
    void loadLines(const std::string& folder, const std::vector<std::string>& lines);
    void loadLines(const std::string& folder, const std::vector<std::string_view>& lines);
    void updateAll();
    void drawAll();
    void resetAll();
    void loadAll(Modul* owner);

    // The first element of the name, or null; a name the layout lacks is logged as a miss
    // (`data/menu/x/layers_JX.txt has no "NAME"`, MissedLookup.h).
    ElementGUI* element(Tolm::WStringView name) const;
    // The same without the log, for a screen that asks whether its layout has the element.
    ElementGUI* findElement(Tolm::WStringView name, Tolm::Probe why) const;
    void hideAllExcept(int ms, const std::vector<Tolm::WString>& except);
    void showAllExcept(int ms, const std::vector<Tolm::WString>& except);
    void hideAll(int ms) { hideAllExcept(ms, {}); }
    void showAll(int ms) { showAllExcept(ms, {}); }
    void showAllExceptNamed(int ms, std::initializer_list<Tolm::WString> names) { showAllExcept(ms, names); }
    bool allShownExcept(const std::vector<Tolm::WString>& except) const;
    bool allHiddenExcept(const std::vector<Tolm::WString>& except) const;
    bool allShown() const { return allShownExcept({}); }
    bool allHidden() const { return allHiddenExcept({}); }

    // Labels of the next load are built with these font records.
    void setLabelFonts(const std::map<Tolm::WString, Tolm::FontRecord>& fonts);
    // A helper's screen rectangle; a name the layout lacks stops the program.
    Tolm::Rect helperRect(const Tolm::WString& name);
    // A helper's image path; a missing name prints the known paths, is logged as a miss and
    // gives "" (kept).
    std::string layerImagePath(const Tolm::WString& name);
    // Whether the layout has the helper; a missing one is logged as a miss.
    bool hasHelper(const Tolm::WString& name) const { return findHelper(name) != nullptr; }
    // The helper's screen rectangle, or null when the layout has none (no stop; the miss is
    // logged).
    const Tolm::Rect* findHelper(const Tolm::WString& name) const;
    // The same without the log, for a screen that asks whether its layout has the helper.
    const Tolm::Rect* findHelper(const Tolm::WString& name, Tolm::Probe why) const;
    // Where the layout was read from (folder + "layers_JX.txt"), as miss lines name it.
    const std::string& source() const { return source_; }

    // In layout order; the names view the layout's name pool and last until the next load or
    // clear.
    const std::vector<std::pair<Tolm::WStringView, ElementGUI*>>& elements() const { return elements_; }

private:
    // An element's place in the name index: the hash of its name and its layout position.
    struct NameKey {
        uint64_t hash;
        uint32_t position;
    };
    // Sorts the names for element() by hash, equal hashes by layout position.
    void indexElements();
    // The lookups themselves, logging nothing.
    ElementGUI* lookUpElement(Tolm::WStringView name) const;
    const Tolm::Rect* lookUpHelper(const Tolm::WString& name) const;

    // Every element's name, one after another: one buffer instead of a string per element.
    Tolm::WString names_;
    std::vector<std::pair<Tolm::WStringView, ElementGUI*>> elements_;
    std::vector<NameKey> byName_;
    // A HELPER_ layer's rectangle and image path. An image path asked for and not found is
    // remembered as empty, with no rectangle.
    struct Helper {
        std::optional<Tolm::Rect> rect;
        std::string imagePath;
    };
    std::map<Tolm::WString, Helper> helpers_;
    std::map<Tolm::WString, Tolm::FontRecord> labelFonts_;
    bool useLabelFonts_ = false;
    std::string source_ = "a layout not loaded";
};
