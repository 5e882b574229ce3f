#pragma once

#include "foundation/core/enum_set.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ardela::foundation {

// The names of an enumeration's members in ordinal order, as the type information of the
// original held them: XML writes them, the bin-file writes them as identifiers, the ORM stores
// the ordinal.
class EnumInfo {
public:
    EnumInfo(std::string typeName, std::initializer_list<const char*> names);

    const std::string& TypeName() const { return typeName_; }
    std::size_t Count() const { return names_.size(); }
    // The name of an ordinal; the ordinal must be below Count().
    const std::string& NameOf(std::int64_t ordinal) const;
    // The ordinal of a name, case ignored; nothing when no member has that name.
    std::optional<std::int64_t> OrdinalOf(std::string_view name) const;

private:
    std::string typeName_;
    std::vector<std::string> names_;
};

// Declares the member names of an enumeration, next to it in its own namespace (found by
// argument-dependent lookup): ARDELA_ENUM_INFO(TArDeLaBinFileDataType, "abfMultiligne");
// An enumeration used in an EnumSet also declares LastMember (enum_set.h).
#define ARDELA_ENUM_INFO(Enum, ...)                                                                          \
    inline const ::ardela::foundation::EnumInfo& ArdelaEnumInfo(Enum)                                        \
    {                                                                                                        \
        static_assert(::ardela::foundation::enum_info_detail::CountMatches<Enum>(                            \
                          std::initializer_list<const char*>{__VA_ARGS__}.size()),                           \
                      "one name per member, as LastMember counts them");                                     \
        static const ::ardela::foundation::EnumInfo info(#Enum, {__VA_ARGS__});                              \
        return info;                                                                                         \
    }

namespace enum_info_detail {
template <typename E>
constexpr bool CountMatches(std::size_t count)
{
    if constexpr (requires { LastMember(E{}); }) {
        return EnumSize<E> == count;
    } else {
        return true;
    }
}
} // namespace enum_info_detail

template <typename E>
concept DescribedEnum = std::is_enum_v<E> && requires(E e)
{
    {
        ArdelaEnumInfo(e)
        } -> std::same_as<const EnumInfo&>;
};

template <DescribedEnum E>
const EnumInfo& EnumInfoOf()
{
    return ArdelaEnumInfo(E{});
}

} // namespace ardela::foundation
