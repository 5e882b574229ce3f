#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace ardela::foundation {

// Each enumeration used in a set or an array declares, beside itself, the function
// `constexpr E LastMember(E)` (found by argument-dependent lookup), so that the number of members
// is known at compile time. Ordinals run from 0 without gaps.

template <typename E>
constexpr std::size_t Ordinal(E member)
{
    return static_cast<std::size_t>(member);
}

template <typename E>
inline constexpr std::size_t EnumSize = Ordinal(LastMember(E{})) + 1;

// A set of members of an enumeration, held as a bit mask: member n is bit n, the form in which
// sets are stored in bases.
template <typename E>
class EnumSet {
public:
    using Mask = std::uint64_t;
    static_assert(EnumSize<E> <= 64, "a set holds at most 64 members");

    constexpr EnumSet() = default;
    constexpr EnumSet(std::initializer_list<E> members)
    {
        for (E member : members) {
            Include(member);
        }
    }

    // Bits beyond the last member are dropped: they name no member.
    static constexpr EnumSet FromMask(Mask mask) { return EnumSet(mask & kAllBits); }
    static constexpr EnumSet All() { return EnumSet(kAllBits); }

    constexpr Mask ToMask() const { return mask_; }
    constexpr bool Contains(E member) const { return (mask_ & Bit(member)) != 0; }
    constexpr bool Empty() const { return mask_ == 0; }
    constexpr std::size_t Count() const { return static_cast<std::size_t>(std::popcount(mask_)); }
    constexpr bool IsSubsetOf(EnumSet other) const { return (mask_ & ~other.mask_) == 0; }

    constexpr EnumSet& Include(E member)
    {
        mask_ |= Bit(member);
        return *this;
    }
    constexpr EnumSet& Exclude(E member)
    {
        mask_ &= ~Bit(member);
        return *this;
    }

    // The members in ordinal order.
    std::vector<E> Members() const
    {
        std::vector<E> members;
        for (std::size_t n = 0; n < EnumSize<E>; ++n) {
            if (mask_ & (Mask{1} << n)) {
                members.push_back(static_cast<E>(n));
            }
        }
        return members;
    }

    friend constexpr EnumSet operator|(EnumSet a, EnumSet b) { return EnumSet(a.mask_ | b.mask_); }
    friend constexpr EnumSet operator&(EnumSet a, EnumSet b) { return EnumSet(a.mask_ & b.mask_); }
    friend constexpr EnumSet operator-(EnumSet a, EnumSet b) { return EnumSet(a.mask_ & ~b.mask_); }
    friend constexpr bool operator==(EnumSet a, EnumSet b) = default;

private:
    static constexpr Mask kAllBits = EnumSize<E> == 64 ? ~Mask{0} : (Mask{1} << EnumSize<E>)-1;

    constexpr explicit EnumSet(Mask mask) : mask_(mask) {}
    static constexpr Mask Bit(E member) { return Mask{1} << Ordinal(member); }

    Mask mask_ = 0;
};

// One value per member of an enumeration, indexed by the member.
template <typename E, typename T>
struct EnumArray {
    std::array<T, EnumSize<E>> values{};

    constexpr T& operator[](E member) { return values[Ordinal(member)]; }
    constexpr const T& operator[](E member) const { return values[Ordinal(member)]; }
    constexpr std::size_t size() const { return values.size(); }
    constexpr auto begin() const { return values.begin(); }
    constexpr auto end() const { return values.end(); }
};

// Builds an EnumArray and refuses, at compile time, a list that misses or adds a member.
template <typename E, typename T, typename... Args>
constexpr EnumArray<E, T> MakeEnumArray(Args&&... args)
{
    static_assert(sizeof...(Args) == EnumSize<E>, "one value per member");
    return EnumArray<E, T>{{T(static_cast<Args&&>(args))...}};
}

} // namespace ardela::foundation
