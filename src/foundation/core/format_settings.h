#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ardela::foundation {

// The format settings record of the platform: every text conversion of numbers, amounts and
// dates takes one explicitly, so that nothing depends on the machine's locale.
// Separators are single ASCII characters, as the French settings are.
struct TFormatSettings {
    std::string CurrencyString;
    // 0 "€1", 1 "1€", 2 "€ 1", 3 "1 €".
    std::uint8_t CurrencyFormat = 0;
    // 0 "(€1)" … 15 "(1 €)", in the platform's order; 8 is "-1 €".
    std::uint8_t NegCurrFormat = 0;
    std::uint8_t CurrencyDecimals = 2;
    char ThousandSeparator = ',';
    char DecimalSeparator = '.';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    char ListSeparator = ',';
    std::string ShortDateFormat;
    std::string LongDateFormat;
    std::string TimeAMString;
    std::string TimePMString;
    std::string ShortTimeFormat;
    std::string LongTimeFormat;
    // Index 0 is January; day names start with Sunday, as the platform's do.
    std::array<std::string, 12> ShortMonthNames;
    std::array<std::string, 12> LongMonthNames;
    std::array<std::string, 7> ShortDayNames;
    std::array<std::string, 7> LongDayNames;
    // Two-digit years are read within this many years before the current one.
    int TwoDigitYearCenturyWindow = 50;
};

// The French settings (language 12): euro with two decimals, blank thousands separator,
// decimal comma, "dd/mm/yyyy", "ddd d mmm yyyy", "hh:nn", "hh:nn:ss", and the French month and
// day names from fixed tables.
const TFormatSettings& FrenchFormatSettings();

// The process-wide settings, French until replaced. Set them at start-up only: formatters that
// are called without settings read this object.
const TFormatSettings& CurrentFormatSettings();
void SetCurrentFormatSettings(const TFormatSettings& settings);

// The settings of a primary language identifier, or nullptr for a language the system does not
// handle (only 12, French, is handled).
const TFormatSettings* FormatSettingsOfLanguage(int primaryLanguage);

} // namespace ardela::foundation
