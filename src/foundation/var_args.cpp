/*
 * Collects typed values and renders them into a format text. The two Add functions append to an
 * array that the caller owns, and FormatArgs walks the text once, taking the elements in order as
 * it meets placeholders.
 */
#include "foundation/var_args.h"

#include <cstdio>

namespace ardela::foundation {

namespace {

// The byte length of the first `characters` characters of a UTF-8 text.
std::size_t Utf8Prefix(const std::string& text, std::size_t characters)
{
    std::size_t i = 0;
    for (std::size_t count = 0; i < text.size() && count < characters; ++count) {
        ++i;
        // Bytes of the form 10xxxxxx continue a character, so the cut does not split one that is
        // encoded in several bytes.
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
    }
    return i;
}

std::string AsText(const TVarRec& value)
{
    struct Visitor {
        std::string operator()(std::int64_t v) const { return std::to_string(v); }
        std::string operator()(bool v) const { return v ? "True" : "False"; }
        std::string operator()(double v) const
        {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%g", v);
            return buffer;
        }
        std::string operator()(const std::string& v) const { return v; }
    };
    return std::visit(Visitor{}, value);
}

} // namespace

void AddVarRecString(TArrayVarRec& arr, const std::string& text)
{
    arr.emplace_back(text.substr(0, Utf8Prefix(text, 255)));
}

void AddVarRecInteger(TArrayVarRec& arr, std::int64_t value)
{
    arr.emplace_back(value);
}

std::string FormatArgs(const std::string& format, const TArrayVarRec& args)
{
    std::string result;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A % that ends the text has no letter after it and is copied as it stands.
        if (format[i] != '%' || i + 1 == format.size()) {
            result += format[i];
            continue;
        }
        // The letter is consumed but not compared with the argument's type: %d given the text abc
        // yields abc. Once the arguments run out, a placeholder yields nothing.
        const char kind = format[++i];
        if (kind == '%')
            result += '%';
        else if (next < args.size())
            result += AsText(args[next++]);
    }
    return result;
}

} // namespace ardela::foundation
