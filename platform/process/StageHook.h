#pragma once
// A routine's stages as a test sees them: the routine reports each stage it reaches, and a test
// that stops a run at a chosen stage (a kill right after a commit, say) sets what happens there.
// Until one is set, reaching a stage does nothing.
#include <functional>
#include <utility>

namespace qor::platform {

template <class... Args> class StageHook {
public:
    void set(std::function<void(Args...)> hook) { hook_ = std::move(hook); }
    void reach(Args... args) const
    {
        if (hook_)
            hook_(args...);
    }

private:
    std::function<void(Args...)> hook_;
};

} // namespace qor::platform
