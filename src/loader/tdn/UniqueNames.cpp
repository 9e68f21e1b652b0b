#include <string>
#include <unordered_map>
#include <unordered_set>

#include "loader/tdn/Conversion3DN.h"

namespace Loader {

void makeNamesUnique(Scene3DN& model) {
    std::unordered_set<std::string> taken;
    // Per base name, the suffix to try first. Names are only ever added, so a suffix found
    // taken once stays taken and the search can resume where it stopped.
    std::unordered_map<std::string, int> nextSuffix;
    for (size_t i = 1; i < model.nodes.size(); ++i) {
        std::string& name = model.nodes[i].name;
        if (taken.count(name)) {
            int& n = nextSuffix[name];
            std::string candidate;
            do {
                candidate = name + "_" + std::to_string(n++);
            } while (taken.count(candidate));
            name = std::move(candidate);
        }
        taken.insert(name);
    }
}

}  // namespace Loader
