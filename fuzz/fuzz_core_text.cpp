// Hostile text for the readers and formatters of the core value types: none may crash, hang or
// raise anything but EConvertError (Format never raises).
#include "foundation/format/format.h"
#include "foundation/text/text_codec.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace ardela::foundation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TFormatSettings& fr = FrenchFormatSettings();
    (void)Money::TryParse(text);
    (void)TryTextToFloat(text);
    (void)TryStrToFloat(text, fr);
    (void)TryStrToInt64(text);
    (void)TryStrToDateTime(text, fr);
    (void)TryISO8601ToDateTime(text);
    (void)Format(text, {1, 2.5, "a", Money::FromUnits(3), Value::Null()}, fr);
    try {
        (void)FormatFloat(text, -1234.5678, fr);
        (void)FormatCurr(text, Money::FromRaw(-12345678), fr);
        (void)FormatDateTime(text, EncodeDateTime(2026, 3, 5, 14, 7, 9, 250), fr);
        (void)Value(std::string(text)).ToDateTime(fr);
    } catch (const EConvertError&) {
    }
    (void)Utf8ToWindows1252(text);
    (void)Utf16LEToUtf8(text);
    (void)DecodeTextFileBytes(text);
    return 0;
}
