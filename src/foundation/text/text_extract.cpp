/*
 * Replaces, splits and reads pieces of text. DecoupeTexte walks a text with one position that its
 * helpers SkipBlanks and ReadQuoted move forward. ExtraitMot and ExtraitEntier instead consume
 * their argument: each success cuts off what was read, so repeated calls go through a text piece
 * by piece. The character classes are ASCII only and do not depend on the locale.
 */
#include "foundation/text/text_extract.h"

#include "foundation/errors/error.h"

#include <algorithm>
#include <charconv>

namespace ardela::foundation {

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to)
{
    // An empty string is found at every position, so the loop below would never end.
    if (from.empty()) {
        return text;
    }
    // The search resumes after the inserted text; otherwise replacing "a" by "aa" would keep
    // finding its own output.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsWordCharacter(char c)
{
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '&' || c == '@' || c == '_';
}

bool IsBlank(char c)
{
    // Without the unsigned cast, bytes from 0x80 up could be negative and pass for blanks, which
    // would cut UTF-8 letters apart.
    return static_cast<unsigned char>(c) <= ' ';
}

// A part that opens with a double quote: up to the closing quote, "" standing for one quote.
// An unclosed quote runs to the end.
std::string ReadQuoted(std::string_view texte, std::size_t& pos)
{
    std::string part;
    // `pos` enters on the opening quote and leaves just after the closing one. In "a""b" the first
    // inner quote is skipped and the second kept, giving a"b.
    for (++pos; pos < texte.size(); ++pos) {
        if (texte[pos] == '"') {
            if (pos + 1 >= texte.size() || texte[pos + 1] != '"') {
                ++pos;
                break;
            }
            ++pos;
        }
        part += texte[pos];
    }
    return part;
}

void SkipBlanks(std::string_view texte, std::size_t& pos)
{
    while (pos < texte.size() && IsBlank(texte[pos])) {
        ++pos;
    }
}

} // namespace

std::string CopieAvant(std::string_view texte, std::string_view separateur)
{
    // When the separator is absent, find gives npos, and substr then takes the whole text.
    return std::string(texte.substr(0, separateur.empty() ? texte.size() : texte.find(separateur)));
}

std::vector<std::string> DecoupeTexte(std::string_view texte, char separateur)
{
    std::vector<std::string> parts;
    std::size_t pos = 0;
    SkipBlanks(texte, pos);
    while (pos < texte.size()) {
        if (texte[pos] == '"') {
            parts.push_back(ReadQuoted(texte, pos));
        } else {
            // The part may be empty when `pos` is already on a separator: "a,,b" gives "a", "" and
            // "b".
            const std::size_t start = pos;
            while (pos < texte.size() && !IsBlank(texte[pos]) && texte[pos] != separateur) {
                ++pos;
            }
            parts.emplace_back(texte.substr(start, pos - start));
        }
        SkipBlanks(texte, pos);
        if (pos < texte.size() && texte[pos] == separateur) {
            ++pos;
            // The outer loop stops at the end of the text, so the empty part after a last
            // separator has to be added here: "a," gives "a" and "".
            if (pos == texte.size()) {
                parts.emplace_back();
            }
            SkipBlanks(texte, pos);
        }
    }
    return parts;
}

bool ExtraitMot(std::string& texte, std::string& mot)
{
    std::size_t start = 0;
    while (start < texte.size() && !IsWordCharacter(texte[start])) {
        ++start;
    }
    std::size_t end = start;
    while (end < texte.size() && IsWordCharacter(texte[end])) {
        ++end;
    }
    mot = texte.substr(start, end - start);
    // The characters skipped before the word go too. Without a word, `end` is the size of the text
    // and `texte` is left empty.
    texte.erase(0, end);
    return !mot.empty();
}

std::int64_t ExtraitEntier(std::string& texte, bool& trouve)
{
    texte += ' ';
    trouve = false;
    const std::size_t start = texte.find_first_of("+-0123456789");
    if (start == std::string::npos) {
        return 0;
    }
    const bool negative = texte[start] == '-';
    // A "+" is left out of the number, since from_chars accepts only a minus sign.
    const std::size_t digits = IsDigit(texte[start]) ? start : start + 1;
    std::size_t end = digits;
    while (end < texte.size() && IsDigit(texte[end])) {
        ++end;
    }
    // Only the first sign or digit is tried: "x - 12" stops at the lone "-" and finds nothing, and
    // the text is not cut.
    if (end == digits) {
        return 0;
    }
    // Read with its sign so that the most negative value fits.
    const std::string number = (negative ? "-" : "") + texte.substr(digits, end - digits);
    std::int64_t value = 0;
    // Conversion comes before the erase, so a number out of range is still in `texte` when the
    // exception leaves.
    if (std::from_chars(number.data(), number.data() + number.size(), value).ec != std::errc()) {
        throw EConvertError("\"" + number + "\" n'est pas une valeur entière correcte");
    }
    texte.erase(0, end);
    trouve = true;
    return value;
}

bool EstEntier32(std::string_view texte)
{
    const bool signed_ = !texte.empty() && (texte.front() == '+' || texte.front() == '-');
    const std::string_view digits = texte.substr(signed_ ? 1 : 0);
    // This also turns away an empty text, so front() below has a character to read, and a second
    // sign as in "-+5".
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit)) {
        return false;
    }
    if (texte.front() == '+') {
        texte.remove_prefix(1);
    }
    std::int32_t value = 0;
    const char* end = texte.data() + texte.size();
    const auto [stop, error] = std::from_chars(texte.data(), end, value);
    // from_chars reports a value that does not fit: "-2147483648" passes, "2147483648" does not.
    return error == std::errc() && stop == end;
}

} // namespace ardela::foundation
