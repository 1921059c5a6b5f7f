/*
 * Maps window ids to openers, held in one router per process. Openers without an argument are
 * wrapped to fit the common signature, so open() calls both kinds alike.
 */
#include "core/Router.h"

#include "platform/ui/Ui.h"

#include <cassert>

namespace qor::core {

void Router::add(WindowId id, Opener opener)
{
    if (opener)
        openers_[id] = std::move(opener);
    else
        openers_.erase(id);
}

void Router::add(WindowId id, std::function<void()> opener)
{
    // Tested before wrapping, because the lambda below is never empty: has() would report the id
    // as registered and opening it would throw.
    if (!opener) {
        openers_.erase(id);
        return;
    }
    openers_[id] = [opener = std::move(opener)](const QVariant&) { opener(); };
}

void Router::remove(WindowId id)
{
    openers_.erase(id);
}

bool Router::has(WindowId id) const
{
    return openers_.count(id) > 0;
}

bool Router::open(WindowId id, const QVariant& argument) const
{
    const auto it = openers_.find(id);
    if (it == openers_.end()) {
        ui::MsgBox(kNotAvailable, ui::Information);
        return false;
    }
    // A copy: the window it opens may register again while it runs.
    const Opener opener = it->second;
    opener(argument);
    return true;
}

void WrongPayload(WindowId id, const QVariant& argument, const char* expected)
{
    qCritical("Router: window %d opened with a payload of type %s where it takes %s", int(id), argument.typeName(),
              expected);
    // A negated literal is false, so this fires; with NDEBUG it vanishes and Payload returns T{}.
    assert(!"router payload of the wrong type");
}

Router& router()
{
    static Router r;
    return r;
}

} // namespace qor::core
