/*
 * Builds the French format settings once and hands out references to two shared objects: the
 * constant French record and a replaceable current one, which begins as a copy of it. A
 * replacement overwrites the current object in place, so a reference obtained earlier sees the new
 * values.
 */
#include "foundation/core/format_settings.h"

namespace ardela::foundation {

namespace {

TFormatSettings MakeFrench()
{
    TFormatSettings fs;
    fs.CurrencyString = "€";
    fs.CurrencyFormat = 3;
    fs.NegCurrFormat = 8;
    fs.CurrencyDecimals = 2;
    fs.ThousandSeparator = ' ';
    fs.DecimalSeparator = ',';
    fs.DateSeparator = '/';
    fs.TimeSeparator = ':';
    fs.ListSeparator = ';';
    fs.ShortDateFormat = "dd/mm/yyyy";
    fs.LongDateFormat = "ddd d mmm yyyy";
    fs.ShortTimeFormat = "hh:nn";
    fs.LongTimeFormat = "hh:nn:ss";
    fs.ShortMonthNames = {"janv.", "févr.", "mars",  "avr.", "mai",  "juin",
                          "juil.", "août",  "sept.", "oct.", "nov.", "déc."};
    fs.LongMonthNames = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                         "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
    fs.ShortDayNames = {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."};
    fs.LongDayNames = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
    fs.TwoDigitYearCenturyWindow = 50;
    return fs;
}

TFormatSettings& Current()
{
    // Built on first use, so the settings exist even when another static initialiser asks for
    // them. Being a copy, it can be replaced without touching the French record.
    static TFormatSettings current = FrenchFormatSettings();
    return current;
}

} // namespace

const TFormatSettings& FrenchFormatSettings()
{
    static const TFormatSettings french = MakeFrench();
    return french;
}

const TFormatSettings& CurrentFormatSettings()
{
    return Current();
}

void SetCurrentFormatSettings(const TFormatSettings& settings)
{
    Current() = settings;
}

// Points at the constant French record, not at the current settings, so a replacement does not
// change the answer.
const TFormatSettings* FormatSettingsOfLanguage(int primaryLanguage)
{
    constexpr int kFrench = 12;
    return primaryLanguage == kFrench ? &FrenchFormatSettings() : nullptr;
}

} // namespace ardela::foundation
