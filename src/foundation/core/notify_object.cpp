#include "foundation/core/notify_object.h"

#include <algorithm>

namespace ardela::foundation {

TNotifyObject::~TNotifyObject()
{
    while (!freeNotifies_.empty()) {
        TNotifyObject& other = *freeNotifies_.back();
        freeNotifies_.pop_back();
        other.Removed(*this);
    }
}

void TNotifyObject::FreeNotification(TNotifyObject& other)
{
    if (&other == this || IsLinkedTo(other)) {
        return;
    }
    freeNotifies_.push_back(&other);
    other.FreeNotification(*this);
}

void TNotifyObject::RemoveFreeNotification(TNotifyObject& other)
{
    Unlink(other);
    other.Unlink(*this);
}

bool TNotifyObject::IsLinkedTo(const TNotifyObject& other) const
{
    return std::find(freeNotifies_.begin(), freeNotifies_.end(), &other) != freeNotifies_.end();
}

void TNotifyObject::Unlink(TNotifyObject& other)
{
    // Links are mostly undone in the reverse order of their making.
    if (!freeNotifies_.empty() && freeNotifies_.back() == &other) {
        freeNotifies_.pop_back();
        return;
    }
    const auto found = std::find(freeNotifies_.begin(), freeNotifies_.end(), &other);
    if (found != freeNotifies_.end()) {
        freeNotifies_.erase(found);
    }
}

void TNotifyObject::Removed(TNotifyObject& dying)
{
    Unlink(dying);
    if (!onNotify_) {
        return;
    }
    try {
        onNotify_(dying.Owner(), TOperation::opRemove);
    } catch (...) {
        // The dying object must still unlink its other links, or they would keep a dangling
        // pointer to it: a failing handler cannot stop a destruction.
    }
}

} // namespace ardela::foundation
