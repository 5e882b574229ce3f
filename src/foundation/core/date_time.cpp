/*
 * Converts between calendar dates, clock times, text and the day count held by TDateTime. Decoding
 * goes through ToStamp, which checks the range and rounds to the millisecond, then through
 * CivilFromDays for dates; encoding goes through the TryEncode functions, and Compose joins a day
 * with a time. The text readers move a Scanner over the input and return an empty optional on bad
 * input, which the throwing variants turn into EConvertError. Only Now reads the clock, and typed
 * dates depend on it for a missing or short year.
 */
#include "foundation/core/date_time.h"

#include "foundation/errors/error.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace ardela::foundation {

namespace {

constexpr std::int64_t kMSecsPerDay = 86400000;
// Day 0 (1899-12-30) counted from 1970-01-01.
constexpr std::int64_t kUnixDayOfZero = -25569;
// The day before 0001-01-01 and the day after 9999-12-31: decodable values lie strictly between.
constexpr double kBeforeFirstDay = -693594;
constexpr double kEndDays = 2958466;

// A moment as whole days toward zero and the milliseconds of the day, never negative.
struct Stamp {
    std::int64_t days = 0;
    std::int64_t msecs = 0;
};

Stamp ToStamp(TDateTime value)
{
    const double v = value.Value();
    // Written as a negation so that NaN fails too. kNoDateSentinel (-700000) is out of range, so
    // decoding it throws.
    if (!(v > kBeforeFirstDay && v < kEndDays)) {
        throw EConvertError("Date incorrecte (" + std::to_string(v) + ")");
    }
    // Rounding comes before the split, so 1.9999999999 becomes day 2 at 00:00. For -1.25, ms is
    // -108000000, giving days -1 and msecs 21600000, which is 06:00.
    const auto ms = static_cast<std::int64_t>(std::nearbyint(v * kMSecsPerDay));
    return {ms / kMSecsPerDay, (ms < 0 ? -ms : ms) % kMSecsPerDay};
}

// The moment of a day and a time of day, the time running forward within the day.
TDateTime Compose(double days, double timeOfDay)
{
    // A whole day ("24:00") moves to the next day first: before the epoch the time counts
    // away from zero, so the day and its time must be kept apart.
    const double wholeDays = std::floor(timeOfDay);
    // Day -1 with time 1.0 becomes day 0 with time 0; subtracting 1.0 from -1 would give -2, the
    // day before instead of the day after.
    days += wholeDays;
    timeOfDay -= wholeDays;
    return TDateTime(days < 0 ? days - timeOfDay : days + timeOfDay);
}

// Puts moments on one straight scale, which the raw double is not before day 0: -1.25 gives
// -86400000 + 21600000 = -64800000, 18 hours before day 0.
std::int64_t LinearMilliseconds(TDateTime value)
{
    const Stamp s = ToStamp(value);
    return s.days * kMSecsPerDay + s.msecs;
}

// Days since 1970-01-01 of a civil date, proleptic Gregorian.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so the leap day comes last and the month lengths follow one
    // formula. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 +
    // 135080 - 719468 gives 0.
    y -= m <= 2;
    // Integer division truncates toward zero, so a negative year is shifted first to land in the
    // era below.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil. For 59, z becomes 719527, era 4, doe 135139, yoe 370, doy 0 and mp 0,
// which is 1 March 1970.
DateParts CivilFromDays(std::int64_t z)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days gathered since the start of the era, so that dividing by 365 gives
    // the right year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts from March, so 10 and 11 are January and February; they belong to the next civil
    // year, hence the 1 added to y below.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
    return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

// Pads but never cuts: 7 at width 2 is "07", while 2026 at width 2 stays "2026".
std::string Pad(int value, int width)
{
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) {
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    }
    return digits;
}

// Milliseconds are dropped, not rounded: 12:00:00.900 is written as 12:00:00.
std::string TimeText(TDateTime value)
{
    const TimeParts t = DecodeTime(value);
    return Pad(t.Hour, 2) + ":" + Pad(t.Minute, 2) + ":" + Pad(t.Second, 2);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A small cursor over a text, for the ISO and the platform readers.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }
    std::size_t Pos() const { return pos_; }

    bool Peek(char c) const { return !AtEnd() && text_[pos_] == c; }
    bool Take(char c)
    {
        if (!Peek(c)) {
            return false;
        }
        ++pos_;
        return true;
    }

    // Exactly `count` digits.
    std::optional<int> Digits(int count)
    {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            // A failure after some digits leaves those consumed, so callers reject the text rather
            // than try another reading.
            if (AtEnd() || !IsDigit(text_[pos_])) {
                return std::nullopt;
            }
            value = value * 10 + (text_[pos_++] - '0');
        }
        return value;
    }

    void SkipBlanks()
    {
        while (Peek(' ')) {
            ++pos_;
        }
    }

    // The platform's number scan: blanks, then digits while the value stays below 1000.
    std::optional<int> Number(int* length = nullptr)
    {
        SkipBlanks();
        const std::size_t start = pos_;
        int value = 0;
        // The limit is tested before each digit, so the value cannot pass 9999: "20260305" yields
        // 2026 and leaves "0305".
        while (!AtEnd() && IsDigit(text_[pos_]) && value < 1000) {
            value = value * 10 + (text_[pos_++] - '0');
        }
        if (pos_ == start) {
            return std::nullopt;
        }
        if (length) {
            *length = static_cast<int>(pos_ - start);
        }
        return value;
    }

    // Unlike Take, steps over blanks first, and they stay consumed even when c is not there.
    bool Char(char c)
    {
        SkipBlanks();
        return Take(c);
    }

    // A word compared without regard to case, after blanks; an empty word never matches.
    bool Word(std::string_view word)
    {
        SkipBlanks();
        // pos_ never exceeds the text size, so the subtraction cannot wrap.
        if (word.empty() || text_.size() - pos_ < word.size()) {
            return false;
        }
        for (std::size_t i = 0; i < word.size(); ++i) {
            const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
            if (lower(text_[pos_ + i]) != lower(word[i])) {
                return false;
            }
        }
        pos_ += word.size();
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Leaves the end check to the caller. The colon after the hour decides the style: with it, seconds
// need a second colon; without it, whatever follows the minutes, except Z, must be seconds.
std::optional<TDateTime> IsoTime(Scanner& s)
{
    const auto hour = s.Digits(2);
    const bool colons = s.Take(':');
    const auto minute = s.Digits(2);
    if (!hour || !minute) {
        return std::nullopt;
    }
    int second = 0;
    int msec = 0;
    if ((colons && s.Take(':')) || (!colons && !s.AtEnd() && !s.Peek('Z'))) {
        const auto sec = s.Digits(2);
        if (!sec) {
            return std::nullopt;
        }
        second = *sec;
        if (s.Take('.') || s.Take(',')) {
            int scale = 100;
            const std::size_t start = s.Pos();
            // ".5" gives 500 and ".1239" gives 123: scale reaches 0 after three digits, so later
            // ones are consumed without effect.
            while (const auto digit = s.Digits(1)) {
                msec += *digit * scale;
                scale /= 10;
            }
            if (s.Pos() == start) {
                return std::nullopt;
            }
        }
    }
    // Z is optional and only skipped; the clock time is kept as written, with no shift to local
    // time.
    s.Take('Z');
    return TryEncodeTime(*hour, *minute, second, msec);
}

enum class DateOrder { DMY, MDY, YMD };

// The first day, month or year letter decides, so "yyyy-MM-dd" gives YMD. A format with none of
// them counts as DMY.
DateOrder OrderOf(std::string_view shortDateFormat)
{
    for (const char c : shortDateFormat) {
        switch (c) {
        case 'd':
        case 'D':
            return DateOrder::DMY;
        case 'm':
        case 'M':
            return DateOrder::MDY;
        case 'y':
        case 'Y':
            return DateOrder::YMD;
        default:
            break;
        }
    }
    return DateOrder::DMY;
}

// Leaves the cursor after the date and its blanks, so that ScanTime can go on from there; the
// callers check for the end of the text, and TryEncodeDate checks the ranges.
std::optional<TDateTime> ScanDate(Scanner& s, const TFormatSettings& settings)
{
    int length1 = 0;
    int length3 = 0;
    const auto n1 = s.Number(&length1);
    if (!n1 || !s.Char(settings.DateSeparator)) {
        return std::nullopt;
    }
    const auto n2 = s.Number();
    if (!n2) {
        return std::nullopt;
    }
    const DateOrder order = OrderOf(settings.ShortDateFormat);
    const int currentYear = YearOf(Date());
    int year = currentYear;
    int month = order == DateOrder::MDY ? *n1 : *n2;
    int day = order == DateOrder::MDY ? *n2 : *n1;
    if (s.Char(settings.DateSeparator)) {
        const auto n3 = s.Number(&length3);
        if (!n3) {
            return std::nullopt;
        }
        int yearLength = length3;
        switch (order) {
        case DateOrder::DMY:
            year = *n3;
            month = *n2;
            day = *n1;
            break;
        case DateOrder::MDY:
            year = *n3;
            month = *n1;
            day = *n2;
            break;
        case DateOrder::YMD:
            year = *n1;
            month = *n2;
            day = *n3;
            yearLength = length1;
            break;
        }
        // Tests the digits typed, not the value, so "0026" stays year 26.
        if (yearLength <= 2) {
            // In 2026 with a window of 50 the base is 1976: 26 becomes 1926, lies below the base
            // and moves to 2026, while 80 becomes 1980. A window of 0 keeps the current century.
            const int centuryBase = currentYear - settings.TwoDigitYearCenturyWindow;
            year += centuryBase / 100 * 100;
            if (settings.TwoDigitYearCenturyWindow > 0 && year < centuryBase) {
                year += 100;
            }
        }
    }
    s.Char(settings.DateSeparator);
    s.SkipBlanks();
    return TryEncodeDate(year, month, day);
}

std::optional<TDateTime> ScanTime(Scanner& s, const TFormatSettings& settings)
{
    // Gives the hours to add, or -1 without a marker. The settings' own texts are tried before
    // plain AM and PM.
    const auto marker = [&]() -> int {
        if (s.Word(settings.TimeAMString) || s.Word("AM")) {
            return 0;
        }
        if (s.Word(settings.TimePMString) || s.Word("PM")) {
            return 12;
        }
        return -1;
    };
    int baseHour = marker();
    auto hour = s.Number();
    if (!hour) {
        return std::nullopt;
    }
    int minute = 0;
    int second = 0;
    int msec = 0;
    if (s.Char(settings.TimeSeparator)) {
        const auto n = s.Number();
        if (!n) {
            return std::nullopt;
        }
        minute = *n;
        if (s.Char(settings.TimeSeparator)) {
            const auto sec = s.Number();
            if (!sec) {
                return std::nullopt;
            }
            second = *sec;
            if (s.Char(settings.DecimalSeparator)) {
                // Read as a whole number: ".5" is 5 ms here, whereas IsoTime takes it as 500.
                const auto ms = s.Number();
                if (!ms) {
                    return std::nullopt;
                }
                msec = *ms;
            }
        }
    }
    // The marker may stand before or after the time; the second place is tried only when the first
    // had none.
    if (baseHour < 0) {
        baseHour = marker();
    }
    if (baseHour >= 0) {
        // With a marker the hour must be 1 to 12. 12 AM gives 12 % 12 + 0 = 0, and 12 PM gives 0 +
        // 12 = 12.
        if (*hour == 0 || *hour > 12) {
            return std::nullopt;
        }
        *hour = *hour % 12 + baseHour;
    }
    s.SkipBlanks();
    return TryEncodeTime(*hour, minute, second, msec);
}

// A reader that must take the whole text.
std::optional<TDateTime> ScanWhole(std::string_view text, const TFormatSettings& settings,
                                   std::optional<TDateTime> (*scan)(Scanner&, const TFormatSettings&))
{
    Scanner s(text);
    const auto value = scan(s, settings);
    return value && s.AtEnd() ? value : std::nullopt;
}

TDateTime OrThrow(std::optional<TDateTime> value, std::string_view text, const char* what)
{
    if (value) {
        return *value;
    }
    throw EConvertError("'" + std::string(text) + "' n'est pas " + what);
}

} // namespace

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInAMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        throw EConvertError("Mois incorrect : " + std::to_string(month));
    }
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

int DaysInMonth(TDateTime date)
{
    const DateParts d = DecodeDate(date);
    return DaysInAMonth(d.Year, d.Month);
}

std::optional<TDateTime> TryEncodeDate(int year, int month, int day)
{
    // The order matters: DaysInAMonth throws on a bad month, so the month is tested before the
    // call.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month)) {
        return std::nullopt;
    }
    const std::int64_t unixDays =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // 1970-01-01 has unixDays 0 and gives 25569.
    return TDateTime(static_cast<double>(unixDays - kUnixDayOfZero));
}

std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int milliSecond)
{
    const bool endOfDay = hour == 24 && minute == 0 && second == 0 && milliSecond == 0;
    if (!endOfDay && (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
                      milliSecond < 0 || milliSecond > 999)) {
        return std::nullopt;
    }
    const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + milliSecond;
    // 06:00 is 21600000 ms and gives 0.25. 24:00 gives 1.0, which Compose carries into the next
    // day.
    return TDateTime(static_cast<double>(ms) / kMSecsPerDay);
}

TDateTime EncodeDate(int year, int month, int day)
{
    if (const auto d = TryEncodeDate(year, month, day)) {
        return *d;
    }
    throw EConvertError("Argument de date incorrect (" + std::to_string(year) + "-" + std::to_string(month) +
                        "-" + std::to_string(day) + ")");
}

TDateTime EncodeTime(int hour, int minute, int second, int milliSecond)
{
    if (const auto t = TryEncodeTime(hour, minute, second, milliSecond)) {
        return *t;
    }
    throw EConvertError("Argument d'heure incorrect (" + std::to_string(hour) + ":" + std::to_string(minute) +
                        ":" + std::to_string(second) + "." + std::to_string(milliSecond) + ")");
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int milliSecond)
{
    return Compose(EncodeDate(year, month, day).Value(),
                   EncodeTime(hour, minute, second, milliSecond).Value());
}

DateParts DecodeDate(TDateTime value)
{
    return CivilFromDays(ToStamp(value).days + kUnixDayOfZero);
}

// For 23400000 ms the parts are 6, 390 % 60 = 30, 0 and 0.
TimeParts DecodeTime(TDateTime value)
{
    const std::int64_t ms = ToStamp(value).msecs;
    return {static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
            static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000)};
}

int DayOfWeek(TDateTime value)
{
    constexpr std::int64_t kDaysFromYearOne = 693594;
    // The offset makes each decodable day at least 1, so the remainder is never negative. Day 0
    // gives 693594 % 7 = 6, hence 7, a Saturday.
    const std::int64_t day = ToStamp(value).days + kDaysFromYearOne;
    return static_cast<int>(day % 7) + 1;
}

TDateTime DateOf(TDateTime value)
{
    return TDateTime(static_cast<double>(ToStamp(value).days));
}

TDateTime TimeOf(TDateTime value)
{
    return TDateTime(static_cast<double>(ToStamp(value).msecs) / kMSecsPerDay);
}

int YearOf(TDateTime value)
{
    return DecodeDate(value).Year;
}

int MonthOf(TDateTime value)
{
    return DecodeDate(value).Month;
}

int DayOf(TDateTime value)
{
    return DecodeDate(value).Day;
}

TDateTime IncDay(TDateTime value, int days)
{
    return value + days;
}

TDateTime IncWeek(TDateTime value, int weeks)
{
    return value + 7.0 * weeks;
}

TDateTime IncMonth(TDateTime value, int months)
{
    const DateParts d = DecodeDate(value);
    // Counts months on one scale: 2024-01-31 plus 1 is 2024 * 12 + 0 + 1 = 24289, which splits
    // into year 2024 and month 2; the day is then cut from 31 to 29.
    const int index = d.Year * 12 + (d.Month - 1) + months;
    const int year = index / 12;
    const int month = index % 12 + 1;
    if (index < 0 || year < 1 || year > 9999) {
        throw EConvertError("Argument de date incorrect (" + std::to_string(months) + " mois)");
    }
    const int day = std::min(d.Day, DaysInAMonth(year, month));
    // Before day 0 the fraction is stored as negative, so its sign is dropped here and Compose
    // puts it back.
    const double timeOfDay = std::abs(value.Value() - std::trunc(value.Value()));
    return Compose(EncodeDate(year, month, day).Value(), timeOfDay);
}

// Goes through months, so 29 February plus one year is 28 February.
TDateTime IncYear(TDateTime value, int years)
{
    return IncMonth(value, years * 12);
}

// Only the date parts are encoded again, so the time of day is lost.
TDateTime StartOfTheMonth(TDateTime value)
{
    const DateParts d = DecodeDate(value);
    return EncodeDate(d.Year, d.Month, 1);
}

TDateTime EndOfTheMonth(TDateTime value)
{
    const DateParts d = DecodeDate(value);
    return EncodeDateTime(d.Year, d.Month, DaysInAMonth(d.Year, d.Month), 23, 59, 59, 999);
}

std::int64_t DaysBetween(TDateTime a, TDateTime b)
{
    // Subtracting the doubles would miscount across day 0: -1.5 and 0.5 are noon on consecutive
    // days, 1 day apart, though they differ by 2.
    const std::int64_t span = LinearMilliseconds(a) - LinearMilliseconds(b);
    return (span < 0 ? -span : span) / kMSecsPerDay;
}

TDateTime Now()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // tm_sec can be 60 on a leap second, which EncodeTime refuses, so it is capped at 59.
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          std::min(local.tm_sec, 59), static_cast<int>(now.tv_nsec / 1000000));
}

TDateTime Date()
{
    return DateOf(Now());
}

std::string DateToISO8601(TDateTime value)
{
    const DateParts d = DecodeDate(value);
    return Pad(d.Year, 4) + "-" + Pad(d.Month, 2) + "-" + Pad(d.Day, 2);
}

std::string DateTimeToISO8601(TDateTime value)
{
    // Both halves round the same value the same way, so a time rounded up to midnight comes with
    // the next day's date.
    return DateToISO8601(value) + "T" + TimeText(value);
}

std::string DateTimeToISO8601Text(TDateTime value)
{
    // Must come first: 0 also has no milliseconds and would be written as 1899-12-30.
    if (value.IsNoDate()) {
        return {};
    }
    const Stamp s = ToStamp(value);
    if (s.msecs == 0) {
        return DateToISO8601(value);
    }
    // 0.25 gives "T06:00:00", which TryISO8601ToDateTime reads back as 0.25.
    if (s.days == 0) {
        return "T" + TimeText(value);
    }
    return DateTimeToISO8601(value);
}

std::optional<TDateTime> TryISO8601ToDateTime(std::string_view text)
{
    Scanner s(text);
    if (s.AtEnd()) {
        return kNoDate;
    }
    if (s.Take('T')) {
        const auto time = IsoTime(s);
        return time && s.AtEnd() ? time : std::nullopt;
    }
    const auto year = s.Digits(4);
    // The first dash decides the form: once it is seen, the second is required, so "2026-0305" is
    // refused.
    const bool dashes = s.Take('-');
    const auto month = s.Digits(2);
    if (!year || !month || (dashes && !s.Take('-'))) {
        return std::nullopt;
    }
    const auto day = s.Digits(2);
    if (!day) {
        return std::nullopt;
    }
    const auto date = TryEncodeDate(*year, *month, *day);
    if (!date) {
        return std::nullopt;
    }
    if (s.AtEnd()) {
        return date;
    }
    if (!s.Take('T') && !s.Take(' ')) {
        return std::nullopt;
    }
    const auto time = IsoTime(s);
    if (!time || !s.AtEnd()) {
        return std::nullopt;
    }
    // A plain sum would be wrong before day 0: 1899-12-29 at 06:00 is -1.25, not -0.75.
    return Compose(date->Value(), time->Value());
}

TDateTime ISO8601ToDateTime(std::string_view text)
{
    return OrThrow(TryISO8601ToDateTime(text), text, "une date ISO 8601 correcte");
}

std::optional<TDateTime> TryStrToDate(std::string_view text, const TFormatSettings& settings)
{
    return ScanWhole(text, settings, ScanDate);
}

TDateTime StrToDate(std::string_view text, const TFormatSettings& settings)
{
    return OrThrow(TryStrToDate(text, settings), text, "une date correcte");
}

std::optional<TDateTime> TryStrToTime(std::string_view text, const TFormatSettings& settings)
{
    return ScanWhole(text, settings, ScanTime);
}

TDateTime StrToTime(std::string_view text, const TFormatSettings& settings)
{
    return OrThrow(TryStrToTime(text, settings), text, "une heure correcte");
}

std::optional<TDateTime> TryStrToDateTime(std::string_view text, const TFormatSettings& settings)
{
    Scanner s(text);
    // With "/" as date separator, "10:30" fails here and is read again from its start as a time. A
    // date followed by a bad time takes the same fallback.
    if (const auto date = ScanDate(s, settings)) {
        if (s.AtEnd()) {
            return date;
        }
        if (const auto time = ScanTime(s, settings); time && s.AtEnd()) {
            return Compose(date->Value(), time->Value());
        }
    }
    return TryStrToTime(text, settings);
}

TDateTime StrToDateTime(std::string_view text, const TFormatSettings& settings)
{
    return OrThrow(TryStrToDateTime(text, settings), text, "une date et heure correcte");
}

} // namespace ardela::foundation
