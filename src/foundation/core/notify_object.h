#pragma once

#include <functional>
#include <vector>

namespace ardela::foundation {

enum class TOperation { opInsert, opRemove };

// Called with the owner of the notify object that goes away.
using TNotifyObjEvent = std::function<void(void* sender, TOperation operation)>;

// Mutual free-notification links between plain objects: each object that must forget another
// when it is destroyed holds a TNotifyObject for itself (its owner) and links it to the other's.
// The destructor unlinks every link and calls the linked objects' OnNotify with this owner and
// opRemove; it never throws.
class TNotifyObject {
public:
    explicit TNotifyObject(void* owner) : owner_(owner) {}
    ~TNotifyObject();
    TNotifyObject(const TNotifyObject&) = delete;
    TNotifyObject& operator=(const TNotifyObject&) = delete;

    void* Owner() const { return owner_; }
    void SetOnNotify(TNotifyObjEvent onNotify) { onNotify_ = std::move(onNotify); }

    // Links both ways; linking twice keeps one link.
    void FreeNotification(TNotifyObject& other);
    // Undoes the link both ways.
    void RemoveFreeNotification(TNotifyObject& other);

    bool IsLinkedTo(const TNotifyObject& other) const;
    bool HasFreeNotifies() const { return !freeNotifies_.empty(); }

private:
    void Unlink(TNotifyObject& other);
    // The other is going away: drop the link and tell the owner.
    void Removed(TNotifyObject& dying);

    void* owner_;
    TNotifyObjEvent onNotify_;
    std::vector<TNotifyObject*> freeNotifies_;
};

} // namespace ardela::foundation
