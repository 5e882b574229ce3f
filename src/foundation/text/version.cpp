#include "foundation/text/version.h"

#include "foundation/errors/error.h"

#include <charconv>
#include <string>

namespace ardela::foundation {

namespace {

std::uint16_t ParseVersionPart(std::string_view part, std::string_view text)
{
    std::uint16_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // from_chars stops quietly at the first character it can't use, so the end is checked too:
    // "12a" is refused, as is 65536, which overflows the type.
    if (part.empty() || error != std::errc() || end != part.data() + part.size()) {
        throw EConvertError("Numéro de version invalide : \"" + std::string(text) + "\"");
    }
    return value;
}

} // namespace

TVersion StrToVersion(std::string_view text)
{
    TVersion version{};
    if (text.empty()) {
        return version;
    }
    std::string_view rest = text;
    for (std::size_t field = 0; field < version.size(); ++field) {
        const std::size_t dot = rest.find('.');
        version[field] = ParseVersionPart(rest.substr(0, dot), text);
        // A dot promises another part: "1.2." goes round again with an empty one and raises.
        if (dot == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(dot + 1);
    }
    return version;
}

int CompareVersion(const TVersion& a, const TVersion& b)
{
    for (std::size_t field = 0; field < a.size(); ++field) {
        if (a[field] != b[field]) {
            return a[field] < b[field] ? -1 : 1;
        }
    }
    return 0;
}

int CompareVersionStr(std::string_view a, std::string_view b)
{
    return CompareVersion(StrToVersion(a), StrToVersion(b));
}

} // namespace ardela::foundation
