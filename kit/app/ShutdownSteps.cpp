#include "ShutdownSteps.h"

#include <algorithm>
#include <vector>

namespace of::kit {

namespace {

struct Step {
    ShutdownStage stage;
    void (*run)();
};

// Function-local: modules may register from their own static set-up.
std::vector<Step>& steps() {
    static std::vector<Step> registered;
    return registered;
}

}  // namespace

void addShutdownStep(ShutdownStage stage, void (*step)()) {
    std::vector<Step>& all = steps();
    if (std::any_of(all.begin(), all.end(), [&](const Step& s) { return s.run == step; })) return;
    all.push_back({stage, step});
}

void runShutdownSteps() {
    // A copy: a step may register another while the steps run.
    std::vector<Step> ordered = steps();
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Step& a, const Step& b) { return a.stage < b.stage; });
    for (const Step& s : ordered) s.run();
}

}  // namespace of::kit
