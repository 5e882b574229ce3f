#include "foundation/core/notify_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace ardela::foundation {
namespace {

// A plain object that forgets its partner when the partner goes away, as a BloqueFile forgets
// its file provider.
struct Holder {
    Holder() : notify(this)
    {
        notify.SetOnNotify([this](void* sender, TOperation operation) {
            calls.push_back({sender, operation});
        });
    }
    struct Call {
        void* sender;
        TOperation operation;
    };
    TNotifyObject notify;
    std::vector<Call> calls;
};

TEST(TNotifyObject, LinkIsMutualAndKeptOnce)
{
    Holder a;
    Holder b;
    a.notify.FreeNotification(b.notify);
    a.notify.FreeNotification(b.notify);
    b.notify.FreeNotification(a.notify);
    EXPECT_TRUE(a.notify.IsLinkedTo(b.notify));
    EXPECT_TRUE(b.notify.IsLinkedTo(a.notify));
    a.notify.RemoveFreeNotification(b.notify);
    EXPECT_FALSE(a.notify.HasFreeNotifies());
    EXPECT_FALSE(b.notify.HasFreeNotifies());
}

TEST(TNotifyObject, DestructionNotifiesOnceWithTheOwner)
{
    Holder a;
    auto b = std::make_unique<Holder>();
    void* ownerOfB = b.get();
    a.notify.FreeNotification(b->notify);
    a.notify.FreeNotification(b->notify);
    b.reset();
    ASSERT_EQ(a.calls.size(), 1u);
    EXPECT_EQ(a.calls[0].sender, ownerOfB);
    EXPECT_EQ(a.calls[0].operation, TOperation::opRemove);
    EXPECT_FALSE(a.notify.HasFreeNotifies());
}

TEST(TNotifyObject, NoNotificationAfterRemoval)
{
    Holder b;
    {
        Holder a;
        a.notify.FreeNotification(b.notify);
        a.notify.RemoveFreeNotification(b.notify);
    }
    EXPECT_TRUE(b.calls.empty());
}

TEST(TNotifyObject, EveryLinkIsToldEvenWhenAHandlerThrows)
{
    Holder first;
    Holder last;
    last.notify.SetOnNotify([](void*, TOperation) { throw std::runtime_error("refus"); });
    {
        TNotifyObject dying(nullptr);
        dying.FreeNotification(first.notify);
        dying.FreeNotification(last.notify);
    }
    EXPECT_EQ(first.calls.size(), 1u);
    EXPECT_FALSE(first.notify.HasFreeNotifies());
    EXPECT_FALSE(last.notify.HasFreeNotifies());
}

TEST(TNotifyObject, UnlinkInAnyOrder)
{
    Holder hub;
    Holder one;
    Holder two;
    Holder three;
    for (Holder* h : {&one, &two, &three}) {
        hub.notify.FreeNotification(h->notify);
    }
    hub.notify.RemoveFreeNotification(one.notify);
    EXPECT_FALSE(hub.notify.IsLinkedTo(one.notify));
    EXPECT_TRUE(hub.notify.IsLinkedTo(two.notify));
    EXPECT_TRUE(hub.notify.IsLinkedTo(three.notify));
    EXPECT_FALSE(one.notify.HasFreeNotifies());
}

} // namespace
} // namespace ardela::foundation
