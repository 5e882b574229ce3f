#pragma once

#include <compare>
#include <string>
#include <string_view>

// Text comparisons of the filter language: case folding and the LIKE patterns. Texts are read
// character by character in place, so that no comparison allocates; a pattern is decoded once.
namespace ardela::data {

// The characters of a UTF-8 text, lower-cased when asked. Case folding covers ASCII, Latin-1
// and Latin Extended-A (É/é, Ç/ç, Œ/œ, Ÿ/ÿ …); accents are kept, so "é" differs from "e". A byte
// that is not valid UTF-8 stands for itself.
std::u32string FilterCharacters(std::string_view text, bool foldCase);

std::weak_ordering CompareFilterTexts(std::string_view a, std::string_view b, bool foldCase);

// A LIKE pattern read once: "%" and "*" stand for any run of characters (also none), "_" and
// "?" for one character.
class FilterLikePattern {
public:
    FilterLikePattern(std::string_view pattern, bool foldCase);

    bool Matches(std::string_view text) const;

private:
    enum class Shape { Exact, Prefix, General };

    std::u32string characters_; // folded when the case is ignored
    std::u32string fixed_;      // Exact and Prefix: the characters before any wildcard
    Shape shape_ = Shape::General;
    bool foldCase_;
};

bool MatchesLikePattern(std::string_view text, std::string_view pattern, bool foldCase);

// Whether the text starts with these characters (FilterCharacters of the prefix).
bool StartsWithFilterCharacters(std::string_view text, std::u32string_view prefix, bool foldCase);
bool StartsWithFilterText(std::string_view text, std::string_view prefix, bool foldCase);

} // namespace ardela::data
