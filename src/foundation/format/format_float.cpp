/*
 * Writes a number through a picture such as "#,##0.00;(0.00)". Both entry points turn the value
 * into decimal digits, and FormatDigits splits the picture, picks a section by sign and hands it
 * to a PictureWriter. That class reads the section twice: Layout first counts its places, which
 * fixes rounding and padding, then Write walks it again to put out digits and literals. The zero
 * section is chosen last, since the rounded number decides whether it applies.
 */
#include "foundation/core/decimal_text.h"
#include "foundation/format/format.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ardela::foundation {

namespace {

bool IsQuote(char c)
{
    return c == '\'' || c == '"';
}

// The index just past the quoted run that opens at `i` (or the end when it is not closed).
std::size_t SkipQuoted(std::string_view p, std::size_t i)
{
    const std::size_t close = p.find(p[i], i + 1);
    return close == std::string_view::npos ? p.size() : close + 1;
}

// An E counts only with a sign after it, so the E of "0 Euro" is literal. A true result also means
// that p[i + 1] exists, which WriteExponent relies on.
bool IsExponentAt(std::string_view p, std::size_t i)
{
    return (p[i] == 'E' || p[i] == 'e') && i + 1 < p.size() && (p[i + 1] == '+' || p[i + 1] == '-');
}

// Gives at least one section even for an empty picture, so FormatDigits can read sections[0]
// unchecked. A semicolon inside quotes does not split.
std::vector<std::string_view> SplitSections(std::string_view picture)
{
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    for (std::size_t i = 0; i < picture.size();) {
        if (IsQuote(picture[i])) {
            i = SkipQuoted(picture, i);
        } else if (picture[i] == ';') {
            sections.push_back(picture.substr(start, i - start));
            start = ++i;
        } else {
            ++i;
        }
    }
    sections.push_back(picture.substr(start));
    return sections;
}

// What a section asks for: how many digit places before and after the point, how many of them
// must show, thousands separators, scientific form.
struct Layout {
    int places = 0;
    int decimalIndex = -1;
    int minInteger = 0;
    int minFraction = 0;
    int maxFraction = 0;
    bool thousands = false;
    bool scientific = false;

    // For "#,##0.00" the places run from 0 to 5: firstZero is 3, decimalIndex 4 and lastZero 5,
    // which gives minInteger 1, minFraction 2 and maxFraction 2.
    explicit Layout(std::string_view p)
    {
        int firstZero = -1;
        int lastZero = -1;
        for (std::size_t i = 0; i < p.size();) {
            const char c = p[i];
            if (IsQuote(c)) {
                i = SkipQuoted(p, i);
                continue;
            }
            if (c == '0') {
                if (firstZero < 0) {
                    firstZero = places;
                }
                lastZero = places;
            }
            if (c == '0' || c == '#') {
                ++places;
            } else if (c == '.' && decimalIndex < 0) {
                decimalIndex = places;
            } else if (c == ',') {
                thousands = true;
            }
            // The zeros after the exponent's sign are its width, so they are skipped here rather
            // than counted as places.
            if (IsExponentAt(p, i) && !scientific) {
                scientific = true;
                i += 2;
                while (i < p.size() && p[i] == '0') {
                    ++i;
                }
                continue;
            }
            ++i;
        }
        if (decimalIndex < 0) {
            decimalIndex = places;
        }
        minInteger = firstZero >= 0 && firstZero < decimalIndex ? decimalIndex - firstZero : 0;
        minFraction = lastZero >= decimalIndex ? lastZero - decimalIndex + 1 : 0;
        maxFraction = places - decimalIndex;
    }
};

class PictureWriter {
public:
    PictureWriter(std::string_view section, DecimalText number, bool minus, const TFormatSettings& settings)
        : section_(section), layout_(section), n_(std::move(number)), settings_(settings)
    {
        // 1234.5 in "0.00E+00" has 3 places and 4 integer digits, so it is rounded to -1 decimals,
        // 1230; the exponent is 4 - 1 = 3, which leaves 1.23. The exponent is taken after the
        // rounding because 9.996 becomes 10 and needs one more.
        if (layout_.scientific && !n_.IsZero()) {
            RoundHalfAway(n_, std::max(layout_.places, 1) - n_.PointPosition());
            exponent_ = n_.PointPosition() - layout_.decimalIndex;
            n_.exponent -= exponent_;
        } else {
            RoundHalfAway(n_, layout_.maxFraction);
        }
        // Tested after rounding, so -0.001 in "0.00" gives "0.00" without a sign. The sign goes
        // ahead of any literal text in the section.
        if (minus && !n_.IsZero()) {
            out_ += '-';
        }
        const int point = n_.PointPosition();
        integer_ = point > 0 ? IntegerDigits(n_) : "";
        if (static_cast<int>(integer_.size()) < layout_.minInteger) {
            integer_.insert(0, static_cast<std::size_t>(layout_.minInteger) - integer_.size(), '0');
        }
        // The decimals the number itself has, up to what the picture allows: 0.05 is the digit 5
        // with point position -1, hence 1 + 1 = 2.
        significantFraction_ =
            std::clamp(static_cast<int>(n_.digits.size()) - point, 0, std::max(layout_.maxFraction, 0));
        fraction_ = FractionDigits(n_, std::max(layout_.maxFraction, 0));
    }

    bool RoundsToZero() const { return n_.IsZero(); }

    std::string Write()
    {
        int place = 0;
        bool pointWritten = false;
        for (std::size_t i = 0; i < section_.size();) {
            const char c = section_[i];
            if (IsQuote(c)) {
                const std::size_t end = SkipQuoted(section_, i);
                const std::size_t contentEnd = end == section_.size() && section_.back() != c ? end : end - 1;
                out_.append(section_.substr(i + 1, contentEnd - i - 1));
                i = end;
                continue;
            }
            if (IsExponentAt(section_, i)) {
                i = WriteExponent(i);
                continue;
            }
            if (c == '0' || c == '#') {
                WritePlace(place++);
            } else if (c == '.') {
                if (!pointWritten) {
                    pointWritten = true;
                    // No place stands before the point, as in ".00", so the integer digits go out
                    // here in full: 12.5 gives "12.50".
                    if (layout_.decimalIndex == 0) {
                        WriteIntegerDigits(0, integer_.size());
                    }
                    if (layout_.minFraction > 0 || significantFraction_ > 0) {
                        out_ += settings_.DecimalSeparator;
                    }
                }
            } else if (c != ',') {
                out_ += c;
            }
            ++i;
        }
        return std::move(out_);
    }

private:
    void WritePlace(int place)
    {
        // Digits are aligned right on the places. 12 in "#,##0" gives slots -2 and -1, which write
        // nothing, then 0 and 1. 1234 in "00" gives slot 2 at the first place, which writes 123,
        // then slot 3 for the 4.
        if (place < layout_.decimalIndex) {
            const int digits = static_cast<int>(integer_.size());
            const int slot = place - (layout_.decimalIndex - digits);
            if (slot < 0) {
                return;
            }
            // Digits beyond the places all go at the first place.
            const int from = place == 0 ? 0 : slot;
            WriteIntegerDigits(static_cast<std::size_t>(from), static_cast<std::size_t>(slot) + 1);
            return;
        }
        const int f = place - layout_.decimalIndex;
        if (f < layout_.minFraction || f < significantFraction_) {
            out_ += fraction_[static_cast<std::size_t>(f)];
        }
    }

    void WriteIntegerDigits(std::size_t from, std::size_t to)
    {
        for (std::size_t j = from; j < to; ++j) {
            out_ += integer_[j];
            // Counted from the right of the whole integer part, so grouping does not depend on
            // which call writes a digit: 1234567 breaks where 6 and 3 digits are left.
            const std::size_t remaining = integer_.size() - 1 - j;
            if (layout_.thousands && remaining > 0 && remaining % 3 == 0) {
                out_ += settings_.ThousandSeparator;
            }
        }
    }

    // "E-" signs a negative exponent only, "E+" signs both kinds. The zeros give the least width,
    // capped at 4: exponent 3 in "E+00" gives "E+03".
    std::size_t WriteExponent(std::size_t i)
    {
        out_ += section_[i];
        const bool alwaysSign = section_[i + 1] == '+';
        i += 2;
        int digits = 0;
        while (i < section_.size() && section_[i] == '0') {
            ++digits;
            ++i;
        }
        if (exponent_ < 0) {
            out_ += '-';
        } else if (alwaysSign) {
            out_ += '+';
        }
        std::string text = std::to_string(std::abs(exponent_));
        const auto width = static_cast<std::size_t>(std::min(digits, 4));
        if (text.size() < width) {
            text.insert(0, width - text.size(), '0');
        }
        out_ += text;
        return i;
    }

    std::string_view section_;
    Layout layout_;
    DecimalText n_;
    const TFormatSettings& settings_;
    int exponent_ = 0;
    std::string integer_;
    std::string fraction_;
    int significantFraction_ = 0;
    std::string out_;
};

std::string FormatDigits(std::string_view picture, const DecimalText& number, const TFormatSettings& settings)
{
    const std::vector<std::string_view> sections = SplitSections(picture);
    const auto sectionOrPositive = [&](std::size_t index) {
        return index < sections.size() && !sections[index].empty() ? sections[index] : sections[0];
    };
    const bool hasNegative = sections.size() > 1 && !sections[1].empty();
    const bool hasZero = sections.size() > 2 && !sections[2].empty();
    DecimalText magnitude = number;
    const bool negative = number.negative;
    magnitude.negative = false;
    const std::string_view section = negative ? sectionOrPositive(1) : sections[0];
    // The minus is asked for when no negative section exists to show the sign: -5 gives "(5.00)"
    // in "0.00;(0.00)" but "-5.00" in "0.00".
    PictureWriter writer(section, magnitude, negative && !hasNegative, settings);
    // 0.004 in "0.00;;-" rounds to zero and so gives "-".
    if (writer.RoundsToZero() && hasZero) {
        return PictureWriter(sections[2], DecimalText{}, false, settings).Write();
    }
    return writer.Write();
}

} // namespace

std::string FormatFloat(std::string_view picture, double value, const TFormatSettings& settings)
{
    if (picture.empty() || !std::isfinite(value)) {
        return FloatToStr(value, settings);
    }
    constexpr int kPrecision = 15;
    return FormatDigits(picture, DigitsOfDouble(value, kPrecision), settings);
}

std::string FormatCurr(std::string_view picture, Money value, const TFormatSettings& settings)
{
    if (picture.empty()) {
        return CurrToStr(value, settings);
    }
    // The raw integer and its 4 decimals give the digits without passing through a double.
    return FormatDigits(picture, DigitsOfScaled(value.Raw(), 4), settings);
}

} // namespace ardela::foundation
