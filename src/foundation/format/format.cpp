/*
 * Fills a format text with arguments in one pass from left to right: plain characters are copied,
 * and each "%" starts a specifier that is parsed, converted and padded in turn. The position in
 * the text and the index of the next argument are the state that the parsing methods share.
 * Misfits between format and argument are raised as EConvertError; FormatStrict lets it out, while
 * Format returns its message as the result.
 */
#include "foundation/format/format.h"

#include <algorithm>
#include <optional>

namespace ardela::foundation {

namespace {

std::size_t CharacterCount(std::string_view utf8)
{
    // UTF-8 continuation bytes have the form 10xxxxxx; counting the others counts characters, so
    // "é", two bytes, counts once.
    return static_cast<std::size_t>(std::count_if(
        utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The first `count` characters of a UTF-8 text.
std::string_view FirstCharacters(std::string_view utf8, std::size_t count)
{
    std::size_t seen = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            // Cuts just before the first byte of the next character, so none is split: two
            // characters of "été" are its first three bytes.
            if (seen == count) {
                return utf8.substr(0, i);
            }
            ++seen;
        }
    }
    return utf8;
}

std::string ZeroPadded(std::string digits, int precision)
{
    // Expects digits without their sign; a precision of -1, none given, changes nothing.
    if (precision > 0 && digits.size() < static_cast<std::size_t>(precision)) {
        digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
    }
    return digits;
}

// Made for one Run, which moves the result out. It holds only a view and references, so format,
// arguments and settings must outlive it.
class Formatter {
public:
    Formatter(std::string_view format, const std::vector<Value>& args, const TFormatSettings& settings)
        : format_(format), args_(args), settings_(settings)
    {}

    std::string Run()
    {
        while (pos_ < format_.size()) {
            const char c = format_[pos_++];
            if (c != '%') {
                out_ += c;
                continue;
            }
            // "%%" is a literal percent sign and takes no argument.
            if (Peek('%')) {
                ++pos_;
                out_ += '%';
                continue;
            }
            Specifier();
        }
        return std::move(out_);
    }

private:
    [[noreturn]] void Invalid() const
    {
        throw EConvertError("Format '" + std::string(format_) +
                            "' incorrect ou incompatible avec l'argument");
    }

    bool Peek(char c) const { return pos_ < format_.size() && format_[pos_] == c; }

    const Value& NextArgument()
    {
        if (argIndex_ >= args_.size()) {
            throw EConvertError("Aucun argument pour le format '" + std::string(format_) + "'");
        }
        return args_[argIndex_++];
    }

    // Digits, "*" (the next argument) or nothing. Widths and precisions are capped: beyond a
    // million characters they are a mistake, not a layout, and must not exhaust memory.
    std::optional<std::int64_t> Number()
    {
        constexpr std::int64_t kLimit = 1 << 20;
        if (Peek('*')) {
            ++pos_;
            const Value& arg = NextArgument();
            // A negative value is kept down to the limit, since Specifier reads a negative width
            // as left alignment.
            return std::clamp(Converted([&] { return arg.ToInt64(); }), -kLimit, kLimit);
        }
        // Stays empty when there are no digits, so that "no width" differs from a width of 0.
        std::optional<std::int64_t> n;
        while (pos_ < format_.size() && format_[pos_] >= '0' && format_[pos_] <= '9') {
            // Capped at each digit, so a long run of digits cannot overflow the multiplication.
            n = std::min(n.value_or(0) * 10 + (format_[pos_++] - '0'), kLimit);
        }
        return n;
    }

    // A conversion of an argument that fails is a format that does not fit its argument.
    template <class F>
    auto Converted(F&& convert) -> decltype(convert())
    {
        // Both exception types become the one error that names the whole format, which is also
        // what Format catches.
        try {
            return convert();
        } catch (const EConvertError&) {
            Invalid();
        } catch (const EOverflow&) {
            Invalid();
        }
    }

    void Specifier()
    {
        // The first number may be an argument index or a width; only a ":" after it tells which.
        // In "%1:-8.2f" it selects argument 1, then come left alignment, width 8 and precision 2.
        std::optional<std::int64_t> width = Number();
        if (Peek(':')) {
            ++pos_;
            // Later specifiers go on from this index: "%1:s %s" takes arguments 1 and 2, counted
            // from 0. An index past the end is refused by NextArgument.
            argIndex_ = static_cast<std::size_t>(width.value_or(0));
            width = std::nullopt;
        }
        bool left = false;
        if (!width && Peek('-')) {
            ++pos_;
            left = true;
        }
        if (!width) {
            width = Number();
        }
        // Only "*" can give a negative width: -8 means 8 characters, aligned left.
        if (width && *width < 0) {
            left = true;
            width = -*width;
        }
        std::optional<std::int64_t> precision;
        if (Peek('.')) {
            ++pos_;
            // A point without digits means a precision of 0, not the default one.
            precision = Number().value_or(0);
        }
        if (pos_ >= format_.size()) {
            Invalid();
        }
        const char type = format_[pos_++];
        // Taken after any "*", so "%*.*f" uses its arguments in the order width, precision, value.
        const Value& arg = NextArgument();
        const std::string text = Converted([&] { return Convert(type, arg, precision); });
        // Counted in characters and not bytes, so columns with accented letters stay aligned.
        const std::size_t length = CharacterCount(text);
        const auto w = static_cast<std::size_t>(width.value_or(0));
        const std::string padding = length < w ? std::string(w - length, ' ') : std::string();
        out_ += left ? text + padding : padding + text;
    }

    std::string Convert(char type, const Value& arg, std::optional<std::int64_t> precision) const
    {
        // -1 stands for no precision, and a negative one given by "*" is treated alike. The cap in
        // Number makes the cast to int fit.
        const int prec = static_cast<int>(std::max<std::int64_t>(precision.value_or(-1), -1));
        const Money* amount = arg.Get<Money>();
        const auto decimals = [&](int byDefault) { return prec >= 0 ? prec : byDefault; };
        const auto fixedLayout = [&](TFloatFormat layout, int byDefault) {
            // An amount goes to its own formatter without passing through a double.
            return amount ? CurrToStrF(*amount, layout, decimals(byDefault), settings_)
                          : FloatToStrF(arg.ToDouble(), layout, 15, decimals(byDefault), settings_);
        };
        switch (type) {
        case 'd':
        case 'D': {
            const std::int64_t v = arg.ToInt64();
            const std::string digits = ZeroPadded(
                v < 0 ? std::to_string(0 - static_cast<std::uint64_t>(v)) : std::to_string(v), prec);
            return v < 0 ? "-" + digits : digits;
        }
        case 'u':
        case 'U':
            // A negative number shows its 64-bit two's complement pattern: -1 gives
            // 18446744073709551615.
            return ZeroPadded(std::to_string(static_cast<std::uint64_t>(arg.ToInt64())), prec);
        case 'x':
        case 'X':
            return IntToHex(static_cast<std::uint64_t>(arg.ToInt64()), std::max(prec, 0));
        case 'e':
        case 'E':
            // Here, and for "g", a precision of 0 counts as not given and becomes 15, unlike in
            // the fixed layouts.
            return FloatToStrF(arg.ToDouble(), TFloatFormat::ffExponent, prec > 0 ? prec : 15, 3, settings_);
        case 'g':
        case 'G':
            return FloatToStrF(arg.ToDouble(), TFloatFormat::ffGeneral, prec > 0 ? prec : 15, 3, settings_);
        case 'f':
        case 'F':
            return fixedLayout(TFloatFormat::ffFixed, 2);
        case 'n':
        case 'N':
            return fixedLayout(TFloatFormat::ffNumber, 2);
        case 'm':
        case 'M':
            return fixedLayout(TFloatFormat::ffCurrency, settings_.CurrencyDecimals);
        case 's':
        case 'S': {
            const std::string text = arg.ToText(settings_);
            // For text the precision is a maximum length in characters.
            return prec >= 0 ? std::string(FirstCharacters(text, static_cast<std::size_t>(prec))) : text;
        }
        default:
            Invalid();
        }
    }

    std::string_view format_;
    const std::vector<Value>& args_;
    const TFormatSettings& settings_;
    std::size_t pos_ = 0;
    std::size_t argIndex_ = 0;
    std::string out_;
};

} // namespace

std::string Format(std::string_view format, const std::vector<Value>& args, const TFormatSettings& settings)
{
    try {
        return FormatStrict(format, args, settings);
    } catch (const EConvertError& e) {
        // The error message takes the place of the text; exceptions of other types still leave.
        return e.what();
    }
}

std::string FormatStrict(std::string_view format, const std::vector<Value>& args,
                         const TFormatSettings& settings)
{
    return Formatter(format, args, settings).Run();
}

} // namespace ardela::foundation
