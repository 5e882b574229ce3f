/*
 * Writes a date and time by walking a picture string from left to right, turning runs of the same
 * letter into fields and copying what it does not recognise. The value is split into parts once,
 * then Append adds to a single output string and calls itself for the formats held in the
 * settings. The last letter seen is remembered throughout, nested pictures included, because it
 * decides whether "m" means minutes or month. The shorter conversions at the end are fixed
 * pictures passed through the same path.
 */
#include "foundation/core/format_date_time.h"

namespace ardela::foundation {

namespace {

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (Upper(text[i]) != Upper(prefix[i])) {
            return false;
        }
    }
    return true;
}

// Pads to a minimum width and never cuts: a longer number is written whole.
std::string Pad(int value, std::size_t width)
{
    std::string digits = std::to_string(value);
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), '0');
    }
    return digits;
}

std::string Pad2(int value)
{
    return Pad(value, 2);
}

// "h" gives 9, "hh" gives 09.
std::string OneOrTwoDigits(int value, std::size_t count)
{
    return count == 1 ? std::to_string(value) : Pad2(value);
}

// Meant for one Write per object, since the output is moved out at the end and the last token is
// not reset. The settings are held by reference and must outlive it.
class DateTimeWriter {
public:
    DateTimeWriter(TDateTime value, const TFormatSettings& settings)
        : date_(DecodeDate(value)), time_(DecodeTime(value)), dayOfWeek_(DayOfWeek(value)),
          settings_(settings)
    {}

    std::string Write(std::string_view picture)
    {
        Append(picture.empty() ? std::string_view("c") : picture, 0);
        return std::move(out_);
    }

private:
    // Nested pictures (the settings' formats) go at most two levels deep, so a format that names
    // itself cannot loop.
    static constexpr int kMaxNesting = 2;

    void Append(std::string_view p, int nesting)
    {
        // The caller's picture is level 0 and settings formats are levels 1 and 2; anything deeper
        // adds nothing to the output.
        if (nesting > kMaxNesting) {
            return;
        }
        std::size_t i = 0;
        while (i < p.size()) {
            const char c = p[i];
            const char u = Upper(c);
            const std::size_t count = RunLength(p, i);
            switch (u) {
            case 'C':
                i += 1;
                Append(settings_.ShortDateFormat, nesting + 1);
                // At exactly midnight, milliseconds included, only the date is written.
                if (time_ != TimeParts{}) {
                    out_ += ' ';
                    Append(settings_.LongTimeFormat, nesting + 1);
                }
                lastToken_ = 'C';
                continue;
            case 'D':
                i += count;
                AppendDay(count, nesting);
                break;
            case 'M':
                i += count;
                // Separators, blanks and quoted text leave lastToken_ alone, so "hh:mm" still sees
                // the hour here and writes minutes.
                if (lastToken_ == 'H') {
                    out_ += OneOrTwoDigits(time_.Minute, count);
                    // Recording minutes makes a later "m" the month again, unless another hour
                    // comes first.
                    lastToken_ = 'N';
                    continue;
                }
                AppendMonth(count);
                break;
            case 'Y':
                i += count;
                // For 2024, "y" and "yy" give 24, while three letters or more give 2024.
                out_ += count <= 2 ? Pad2(date_.Year % 100) : Pad(date_.Year, 4);
                break;
            case 'H': {
                // Only two letters are consumed, so the rest of a longer run is read as a new
                // field: "hhh" at nine o'clock gives "09" then "9".
                i += std::min<std::size_t>(count, 2);
                int hour = time_.Hour;
                // The marker is sought only in the rest of this picture, not in the one that may
                // enclose it. With one present, hour 0 becomes 12, 12 stays and 13 becomes 1.
                if (TwelveHourAhead(p.substr(i))) {
                    hour %= 12;
                    if (hour == 0) {
                        hour = 12;
                    }
                }
                out_ += OneOrTwoDigits(hour, count);
                break;
            }
            case 'N':
                i += std::min<std::size_t>(count, 2);
                out_ += OneOrTwoDigits(time_.Minute, count);
                break;
            case 'S':
                i += std::min<std::size_t>(count, 2);
                out_ += OneOrTwoDigits(time_.Second, count);
                break;
            case 'Z':
                i += std::min<std::size_t>(count, 3);
                // Adding 1000 and dropping the first character keeps the leading zeros: 7 becomes
                // "1007", then "007". Two letters also give three digits.
                out_ += count == 1 ? std::to_string(time_.MilliSecond)
                                   : std::to_string(1000 + time_.MilliSecond).substr(1);
                break;
            case 'T':
                i += std::min<std::size_t>(count, 2);
                Append(count == 1 ? settings_.ShortTimeFormat : settings_.LongTimeFormat, nesting + 1);
                break;
            case 'A':
                i += AppendMarker(p.substr(i));
                break;
            case '/':
                ++i;
                out_ += settings_.DateSeparator;
                continue;
            case ':':
                ++i;
                out_ += settings_.TimeSeparator;
                continue;
            case '\'':
            case '"': {
                // The same quote character must close the text, so the other kind can appear
                // inside it. Without a closing quote, everything to the end is literal.
                const std::size_t close = p.find(c, i + 1);
                const std::size_t end = close == std::string_view::npos ? p.size() : close;
                out_.append(p.substr(i + 1, end - i - 1));
                i = end == p.size() ? end : end + 1;
                continue;
            }
            default:
                out_ += c;
                ++i;
                // A literal letter counts as a token and so separates an hour from a following
                // "m", which then means the month.
                if (u >= 'A' && u <= 'Z') {
                    lastToken_ = u;
                }
                continue;
            }
            // Set after any nested picture has run, so what follows sees this letter and not the
            // last one of the nested format.
            lastToken_ = u;
        }
    }

    // Case is ignored, so "Mm" is a run of two. The result is at least 1, and i must lie inside
    // the picture.
    static std::size_t RunLength(std::string_view p, std::size_t i)
    {
        std::size_t n = 1;
        while (i + n < p.size() && Upper(p[i + n]) == Upper(p[i])) {
            ++n;
        }
        return n;
    }

    void AppendDay(std::size_t count, int nesting)
    {
        switch (count) {
        case 1:
            out_ += std::to_string(date_.Day);
            break;
        case 2:
            out_ += Pad2(date_.Day);
            break;
        case 3:
            // The weekday number starts at 1 and the name arrays at 0.
            out_ += settings_.ShortDayNames[static_cast<std::size_t>(dayOfWeek_ - 1)];
            break;
        case 4:
            out_ += settings_.LongDayNames[static_cast<std::size_t>(dayOfWeek_ - 1)];
            break;
        // Five letters stand for the whole short date format, six or more for the long one.
        case 5:
            Append(settings_.ShortDateFormat, nesting + 1);
            break;
        default:
            Append(settings_.LongDateFormat, nesting + 1);
            break;
        }
    }

    void AppendMonth(std::size_t count)
    {
        // Months count from 1, the name arrays from 0.
        const auto index = static_cast<std::size_t>(date_.Month - 1);
        switch (count) {
        case 1:
            out_ += std::to_string(date_.Month);
            break;
        case 2:
            out_ += Pad2(date_.Month);
            break;
        case 3:
            out_ += settings_.ShortMonthNames[index];
            break;
        default:
            out_ += settings_.LongMonthNames[index];
            break;
        }
    }

    // "am/pm", "a/p" or "ampm" at the start of the text: writes the marker and gives its length;
    // a lone "a" is literal.
    std::size_t AppendMarker(std::string_view p)
    {
        // Noon belongs to pm and midnight to am.
        const bool pm = time_.Hour >= 12;
        if (StartsWithNoCase(p, "am/pm")) {
            // The marker is copied from the picture and keeps its case: "AM/PM" gives "PM" in the
            // afternoon. Only "ampm" takes its text from the settings.
            out_.append(pm ? p.substr(3, 2) : p.substr(0, 2));
            return 5;
        }
        if (StartsWithNoCase(p, "a/p")) {
            out_ += pm ? p[2] : p[0];
            return 3;
        }
        if (StartsWithNoCase(p, "ampm")) {
            out_ += pm ? settings_.TimePMString : settings_.TimeAMString;
            return 4;
        }
        out_ += p.front();
        return 1;
    }

    // Whether an am/pm marker follows in the picture, outside quoted text.
    static bool TwelveHourAhead(std::string_view p)
    {
        for (std::size_t i = 0; i < p.size(); ++i) {
            if (p[i] == '\'' || p[i] == '"') {
                const std::size_t close = p.find(p[i], i + 1);
                // An unclosed quote makes the rest literal, as in Append, so no marker can follow.
                if (close == std::string_view::npos) {
                    return false;
                }
                i = close;
            } else if (StartsWithNoCase(p.substr(i), "am/pm") || StartsWithNoCase(p.substr(i), "a/p") ||
                       StartsWithNoCase(p.substr(i), "ampm")) {
                return true;
            }
        }
        return false;
    }

    DateParts date_;
    TimeParts time_;
    int dayOfWeek_;
    const TFormatSettings& settings_;
    // Upper-case letter of the last field or literal letter, 0 before the first one.
    char lastToken_ = 0;
    std::string out_;
};

} // namespace

std::string FormatDateTime(std::string_view picture, TDateTime value, const TFormatSettings& settings)
{
    return DateTimeWriter(value, settings).Write(picture);
}

std::string DateToStr(TDateTime value, const TFormatSettings& settings)
{
    // Five letters select the settings' short date format.
    return FormatDateTime("ddddd", value, settings);
}

std::string TimeToStr(TDateTime value, const TFormatSettings& settings)
{
    // Two letters select the settings' long time format.
    return FormatDateTime("tt", value, settings);
}

std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings)
{
    return FormatDateTime("c", value, settings);
}

} // namespace ardela::foundation
