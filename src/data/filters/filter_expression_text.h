#pragma once

#include <compare>
#include <string>
#include <string_view>

// Text comparisons of the filter language: case folding and the LIKE patterns.
namespace ardela::data {

// The characters of a UTF-8 text, lower-cased when asked. Case folding covers ASCII, Latin-1
// and Latin Extended-A (É/é, Ç/ç, Œ/œ, Ÿ/ÿ …); accents are kept, so "é" differs from "e". A byte
// that is not valid UTF-8 stands for itself.
std::u32string FilterCharacters(std::string_view text, bool foldCase);

std::weak_ordering CompareFilterTexts(std::string_view a, std::string_view b, bool foldCase);

// LIKE: "%" and "*" stand for any run of characters (also none), "_" and "?" for one character.
bool MatchesLikePattern(std::string_view text, std::string_view pattern, bool foldCase);

bool StartsWithFilterText(std::string_view text, std::string_view prefix, bool foldCase);

} // namespace ardela::data
