/*
 * Keeps PCRE2 patterns, match data and error codes behind the Regex class. Construction compiles
 * the pattern into a shared object that is not changed afterwards; the calls then pair it with
 * match data of their own, which is what lets threads share it. PCRE2 failures become ERegex with
 * a message and the stage that failed, while a text without a match is an ordinary result.
 */
#include "foundation/text/regex.h"

// Must come before pcre2.h, which uses it to map the generic function names to their 8-bit forms.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>

namespace ardela::foundation {

namespace {

// Takes the positive codes of compilation and the negative ones of matching. A negative length
// means that no full message was obtained, so the number is shown instead.
std::string ErrorText(int code)
{
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
    return length < 0 ? "erreur " + std::to_string(code) : std::string(reinterpret_cast<char*>(buffer));
}

// PCRE2 wants a pointer even for an empty text or pattern.
PCRE2_SPTR Subject(std::string_view text)
{
    return reinterpret_cast<PCRE2_SPTR>(text.empty() ? "" : text.data());
}

// Owns one match data block, sized from the pattern to hold all its groups. Copying is off because
// two owners would free the same block.
struct MatchData {
    explicit MatchData(const pcre2_code* code) : data(pcre2_match_data_create_from_pattern(code, nullptr))
    {
        if (data == nullptr) {
            throw ERegex("Mémoire insuffisante pour une expression régulière", ERegex::ceMatch);
        }
    }
    ~MatchData() { pcre2_match_data_free(data); }
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;

    pcre2_match_data* data;
};

} // namespace

struct Regex::Compiled {
    explicit Compiled(std::string_view pattern)
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code = pcre2_compile(Subject(pattern), pattern.size(), PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error,
                             &offset, nullptr);
        if (code == nullptr) {
            throw ERegex("Expression régulière \"" + std::string(pattern) + "\" incorrecte à la position " +
                             std::to_string(offset) + " : " + ErrorText(error),
                         ERegex::ceCompile);
        }
        // Where the machine code cannot be made, pcre2_match interprets the pattern instead.
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    }
    ~Compiled() { pcre2_code_free(code); }
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;

    // Whether the pattern matches; a failure other than no match raises.
    bool Match(std::string_view text, std::uint32_t options, MatchData& match) const
    {
        const int rc = pcre2_match(code, Subject(text), text.size(), 0, options, match.data, nullptr);
        if (rc == PCRE2_ERROR_NOMATCH) {
            return false;
        }
        if (rc < 0) {
            throw ERegex("Recherche impossible avec l'expression régulière : " + ErrorText(rc),
                         ERegex::ceMatch);
        }
        return true;
    }

    pcre2_code* code = nullptr;
};

Regex::Regex(std::string_view pattern) : compiled_(std::make_shared<const Compiled>(pattern)) {}

std::optional<RegexMatch> Regex::Search(std::string_view text) const
{
    MatchData match(compiled_->code);
    if (!compiled_->Match(text, 0, match)) {
        return std::nullopt;
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.data);
    RegexMatch found;
    found.Groups.resize(pcre2_get_ovector_count(match.data));
    // Pair i holds the start and end offsets of group i. For "(a)|(b)" on "b" the pairs are 0-1,
    // unset, 0-1, and group 1 stays an empty view. The searched text must outlive the result.
    for (std::size_t i = 0; i < found.Groups.size(); ++i) {
        if (ovector[2 * i] != PCRE2_UNSET) {
            found.Groups[i] = text.substr(ovector[2 * i], ovector[2 * i + 1] - ovector[2 * i]);
        }
    }
    return found;
}

// Anchoring both ends makes the matcher try other alternatives until one reaches the end: "a|ab"
// accepts "ab", although Search would find just "a".
bool Regex::FullMatch(std::string_view text) const
{
    MatchData match(compiled_->code);
    return compiled_->Match(text, PCRE2_ANCHORED | PCRE2_ENDANCHORED, match);
}

std::string Regex::ReplaceAll(std::string_view text, std::string_view replacement) const
{
    MatchData match(compiled_->code);
    std::string out(text.size() + replacement.size() + 16, '\0');
    for (;;) {
        PCRE2_SIZE length = out.size();
        // The first call tells the length needed when the room was too short.
        const int rc = pcre2_substitute(compiled_->code, Subject(text), text.size(), 0,
                                        PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH,
                                        match.data, nullptr, Subject(replacement), replacement.size(),
                                        reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
        if (rc == PCRE2_ERROR_NOMEMORY) {
            // The length reported here counts the closing NUL, so the next call fits. On success
            // the length leaves the NUL out, and the final resize cuts the spare room.
            out.resize(length);
            continue;
        }
        // A malformed replacement ends here, and so does a reference to a group that does not
        // exist or took no part in the match.
        if (rc < 0) {
            throw ERegex("Remplacement \"" + std::string(replacement) + "\" impossible : " + ErrorText(rc),
                         ERegex::ceReplace);
        }
        out.resize(length);
        return out;
    }
}

} // namespace ardela::foundation
