#pragma once

#include "foundation/errors/error.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The regular expressions of the project: PCRE2 in UTF-8 mode behind one small class, so that no
// other unit includes pcre2.h. \d, \w and \s keep their ASCII meaning. A text that is not valid
// UTF-8 (a Windows-1252 file, a program's output) is searched all the same: no match spans its
// invalid bytes.
namespace ardela::foundation {

// A pattern that does not compile, or a match or a replacement that PCRE2 gives up on.
class ERegex : public Error {
public:
    enum Code {
        ceCompile = 1,
        ceMatch,
        ceReplace,
    };

    using Error::Error;
};

// One match: Groups[0] is the whole match, Groups[i] the i-th group (empty when it took no part),
// each a view into the searched text.
struct RegexMatch {
    std::vector<std::string_view> Groups;
};

// A pattern compiled once, at construction. Each call has its own match data, so one object
// serves any number of threads at once; copies share the compiled pattern.
class Regex {
public:
    explicit Regex(std::string_view pattern);

    // The first match in the text, if any.
    std::optional<RegexMatch> Search(std::string_view text) const;
    // Whether the whole text is one match.
    bool FullMatch(std::string_view text) const;
    // The text with every match replaced: in `replacement`, "$1" or "${1}" stands for a group,
    // "$0" for the match and "$$" for a "$".
    std::string ReplaceAll(std::string_view text, std::string_view replacement) const;

private:
    struct Compiled;
    std::shared_ptr<const Compiled> compiled_;
};

} // namespace ardela::foundation
