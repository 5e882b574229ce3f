/*
 * Spells an integer in French from its last group of three digits to its first. NombreEnLettres
 * peels groups off with a modulo, puts the scale word down, then lets WriteGroup put the group's
 * words before it. Because the text grows leftwards, what it already holds tells whether a word
 * will be the last one, which the plurals depend on.
 */
#include "foundation/format/number_words.h"

#include "foundation/errors/error.h"

#include <array>
#include <string_view>

namespace ardela::foundation {

namespace {

constexpr std::array<std::string_view, 17> kUnits = {
    "",     "un",  "deux", "trois", "quatre", "cinq",     "six",    "sept", "huit",
    "neuf", "dix", "onze", "douze", "treize", "quatorze", "quinze", "seize"};
// Index: the tens digit; 7 and 9 never reach it (they are written from 6 and 8).
constexpr std::array<std::string_view, 9> kTens = {
    "", "", "vingt", "trente", "quarante", "cinquante", "soixante", "", "quatre-vingt"};
// Index: the group of three digits; group 0 has no scale word.
constexpr std::array<std::string_view, 4> kScales = {"", "mille", "million", "milliard"};
constexpr std::int64_t kLargest = 999'999'999'999;

// The text grows from the right, each word with its leading blank.
class WordsFromRight {
public:
    void Prepend(std::string_view word, bool plural = false)
    {
        text_.insert(0, " " + std::string(word) + (plural ? "s" : ""));
    }
    bool Empty() const { return text_.empty(); }
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
};

void WriteGroup(WordsFromRight& words, int group)
{
    const int hundreds = group / 100;
    int tens = group / 10 % 10;
    int units = group % 10;
    // French counts 70 and 90 on from 60 and 80: 75 becomes 6 tens and 15, "soixante quinze", and
    // 97 becomes 8 tens and 17, whose 17 is written "dix sept".
    if (tens == 1 || tens == 7 || tens == 9) {
        --tens;
        units += 10;
    }
    // Both must be read before anything is prepended: 80 takes an s and 83 does not; 200 does and
    // 203 does not.
    const bool eightyAlone = words.Empty() && tens == 8 && units == 0;
    const bool centAlone = words.Empty() && tens == 0 && units == 0;

    if (units != 0) {
        words.Prepend(kUnits[units > 16 ? units - 10 : units]);
    }
    if (units > 16) {
        words.Prepend("dix");
    }
    // 21 and 71 take "et"; 81 and 91 do not.
    if (tens >= 2 && tens < 8 && (units == 1 || units == 11)) {
        words.Prepend("et");
    }
    if (tens >= 2) {
        words.Prepend(kTens[tens], eightyAlone);
    }
    if (hundreds >= 1) {
        words.Prepend("cent", hundreds >= 2 && centAlone);
    }
    if (hundreds >= 2) {
        words.Prepend(kUnits[hundreds]);
    }
}

} // namespace

std::string NombreEnLettres(std::int64_t n)
{
    if (n == 0) {
        return " zéro";
    }
    if (n > kLargest || n < -kLargest) {
        throw EConvertError("Nombre trop grand pour être écrit en lettres : " + std::to_string(n));
    }
    // Negating cannot overflow after the range check above.
    std::int64_t rest = n < 0 ? -n : n;
    WordsFromRight words;
    for (std::size_t scale = 0; rest != 0; ++scale, rest /= 1000) {
        const int group = static_cast<int>(rest % 1000);
        if (group == 0) {
            continue;
        }
        if (scale > 0) {
            words.Prepend(kScales[scale], scale > 1 && group > 1);
            // 1000 is "mille" alone, while 1 000 000 keeps its "un".
            if (scale == 1 && group == 1) {
                continue;
            }
        }
        WriteGroup(words, group);
    }
    return n < 0 ? "moins" + words.Take() : words.Take();
}

} // namespace ardela::foundation
