#pragma once
// The texts of the current language, looked up by key, and the language's character set.
// Per language, "data/localisation/<code>/texts.dat" holds one entry a line, a quoted key
// and a quoted text ("key" "text"); "//" starts a comment, except that a line beginning
// "//P_PC" holds an entry of this platform from its ninth character on. The first line of
// "letters.dat" beside it is the character set. A line of any other shape stops the program.
#include <functional>
#include <map>
#include <string>

#include "engine/core/LookupProbes.h"
#include "engine/core/WideString.h"

namespace Tolm {

class Localisation {
public:
    // Switches Japanese mode when entering or leaving "jp", then replaces the texts and the
    // character set with those of the language.
    void load(const std::string& code);
    // The text of the key; "NULL" when there is none, and the miss is logged
    // (`texts.dat (en) has no "KEY"`, MissedLookup.h). Valid until the next load.
    const WString& text(WStringView key) const;
    // The text of the key, or null, logging nothing: for the lookups that ask whether a key
    // exists (LookupProbes.h). Valid until the next load.
    const WString* find(WStringView key, Probe why) const;
    // The text of the key, "NULL" when there is none, logging nothing (LookupProbes.h).
    const WString& text(WStringView key, Probe why) const;
    // 1 when the key has a text, else 0; logs nothing.
    int keyCount(const WString& key, Probe why) const { return find(key, why) != nullptr ? 1 : 0; }
    WString letters() const { return letters_; }
    const std::string& language() const { return code_; }

private:
    // Ordered with std::less<> so that a key is found from a view without a copy.
    std::map<WString, WString, std::less<>> texts_;
    WString letters_;
    std::string code_;
};

extern Localisation localisation;

// What one texts.dat line holds: nothing to store, an entry (key and text set), or a line
// of the wrong shape.
enum class TextLine { Skipped, Entry, Malformed };
TextLine readTextLine(WString line, WString& key, WString& text);

}  // namespace Tolm
