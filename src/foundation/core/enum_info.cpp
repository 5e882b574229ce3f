/*
 * Maps enumeration ordinals to names and back through a list whose positions are the ordinals.
 */
#include "enum_info.h"

#include "foundation/errors/error.h"
#include "foundation/text/text_case.h"

namespace ardela::foundation {

EnumInfo::EnumInfo(std::string typeName, std::initializer_list<const char*> names)
    : typeName_(std::move(typeName)), names_(names.begin(), names.end())
{
    // Sixty-four is also the number of members an EnumSet mask can hold.
    if (names_.size() > 64) {
        throw Error("L'énumération " + typeName_ + " a plus de 64 éléments");
    }
}

const std::string& EnumInfo::NameOf(std::int64_t ordinal) const
{
    // The negative test comes first, because the cast would turn a negative ordinal into a huge
    // index.
    if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= names_.size()) {
        throw Error("Valeur hors limites pour " + typeName_ + " : " + std::to_string(ordinal));
    }
    return names_[static_cast<std::size_t>(ordinal)];
}

std::optional<std::int64_t> EnumInfo::OrdinalOf(std::string_view name) const
{
    for (std::size_t i = 0; i < names_.size(); ++i) {
        // The first match wins if two names differ only by case.
        if (SameText(names_[i], name)) {
            return static_cast<std::int64_t>(i);
        }
    }
    return std::nullopt;
}

} // namespace ardela::foundation
