#pragma once

#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/core/money.h"
#include "foundation/core/number_text.h"
#include "foundation/core/value.h"

#include <string>
#include <string_view>
#include <vector>

namespace ardela::foundation {

// The platform's format strings: "%" [index ":"] ["-"] [width] ["." precision] type, with "*"
// taking width or precision from the arguments and "%%" for "%". Types: d (integer, precision =
// least digits), u (unsigned), x (hexadecimal), s (text, precision = most characters), e, f, g,
// n, m (reals: exponent, fixed, general, thousands, currency). Arguments convert as Values do
// (a Value holding a real gives its rounded integer to %d, any value gives its text to %s); an
// amount keeps its exact digits. Width and precision count characters, not bytes.
//
// Format never raises: a bad format or argument list gives the error text instead, so a message
// with a mistake in it still shows something. FormatStrict raises EConvertError with that text.
std::string Format(std::string_view format, const std::vector<Value>& args,
                   const TFormatSettings& settings = CurrentFormatSettings());
std::string FormatStrict(std::string_view format, const std::vector<Value>& args,
                         const TFormatSettings& settings = CurrentFormatSettings());

// The platform's number pictures: "0" digit, "#" optional digit, "." decimal point (the
// settings' separator), "," thousands separators on, "E+" "E-" "e+" "e-" scientific, '…' and "…"
// literal text, any other character stands for itself (blanks included, so a picture with blank
// groups gives leading blanks for small numbers). Up to three sections "positive;negative;zero";
// an empty section takes the positive one. An empty picture is FloatToStr.
std::string FormatFloat(std::string_view picture, double value, const TFormatSettings& settings);
// The same picture over an amount's exact digits.
std::string FormatCurr(std::string_view picture, Money value, const TFormatSettings& settings);

} // namespace ardela::foundation
