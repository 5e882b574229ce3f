/*
 * Reads, edits and writes a text document of bracketed sections that hold "name=value" lines and
 * raw lines. SetText splits the text and hands it to Parse, which fills FSections, the list that
 * lookups and edits then work on; GetStrings and Text turn it back into lines. A line keeps its
 * text for searching and, when it came in as a key, the blanks needed to write it out again. Typed
 * values and numbered lists go through ReadString and WriteString, which undo and apply the value
 * protection. Section pointers and references hold until a section is added or removed.
 */
#include "foundation/bloque_file.h"

#include "foundation/bloque_value_escape.h"
#include "foundation/decimal_text.h"
#include "foundation/format_settings.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>

namespace ardela::foundation {

namespace {

// Names and keys are compared without regard to ASCII case, as the files always were.
bool SameText(std::string_view a, std::string_view b)
{
    // The characters are taken as unsigned because std::tolower is undefined for a negative value,
    // which a byte from 0x80 up would be where char is signed. The sizes are compared first, since
    // std::equal gets no end for b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

bool IsTrimmed(unsigned char c)
{
    // Tabs and other control characters count as blanks too. The unsigned parameter matters: as
    // signed chars, the bytes of accented UTF-8 letters would be negative and would be trimmed as
    // well.
    return c <= ' ';
}

std::string Trim(std::string_view text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    // A text made of blanks ends with first equal to last, which gives an empty string and leaves
    // the second loop nothing to do.
    while (first < last && IsTrimmed(text[first]))
        ++first;
    while (last > first && IsTrimmed(text[last - 1]))
        --last;
    return std::string(text.substr(first, last - first));
}

// The name part of a stored line: the text before its first "=", or nothing.
std::optional<std::string_view> NameOf(std::string_view text)
{
    // The first "=" decides, so a value may hold more of them: "a=b=c" has the name "a". A line
    // "=x" has an empty name, which is not the same as having none.
    const std::size_t equal = text.find('=');
    if (equal == std::string_view::npos)
        return std::nullopt;
    // The view points into the caller's text and must not outlive it.
    return text.substr(0, equal);
}

std::string Blanks(int count)
{
    // A negative count cast to std::size_t would ask for a huge string, so it is taken as zero.
    return std::string(static_cast<std::size_t>(std::max(count, 0)), ' ');
}

// Blanks of both ends are counted together; which end they came from is not kept.
int TrimmedCount(const std::string& text, const std::string& trimmed)
{
    return static_cast<int>(text.size() - trimmed.size());
}

} // namespace

// ---- TLineBloqueFile ---------------------------------------------------------------------

std::string TLineBloqueFile::OriginalCle() const
{
    return FCle + Blanks(NbBeforeSpace);
}

// OriginalCle puts the counted blanks after the name, whichever end they stood at: " Key " is held
// as "Key" with a count of 2 and comes back as "Key" followed by two blanks.
void TLineBloqueFile::SetOriginalCle(const std::string& text)
{
    FCle = Trim(text);
    NbBeforeSpace = TrimmedCount(text, FCle);
}

std::string TLineBloqueFile::OriginalValue() const
{
    return Blanks(NbAfterSpace) + FValue;
}

// The mirror of SetOriginalCle, with the blanks given back before the value: in "Key = 5" the part
// after "=" is held as "5" with a count of 1.
void TLineBloqueFile::SetOriginalValue(const std::string& text)
{
    FValue = Trim(text);
    NbAfterSpace = TrimmedCount(text, FValue);
}

// ---- construction ------------------------------------------------------------------------

TBloqueFile::TBloqueFile() = default;

TBloqueFile TBloqueFile::CreateFromStr(const std::string& Value)
{
    TBloqueFile document;
    document.SetText(Value);
    return document;
}

TBloqueFile::~TBloqueFile()
{
    // The handler runs while the document is still whole, since the members are destroyed after
    // this body ends.
    if (OnDestroy)
        OnDestroy(*this);
}

// ---- parsing and writing -----------------------------------------------------------------

// A marker cuts the line where it first occurs, unless that is the very first character (a
// line that begins with a marker is a raw line); a blank followed by the marker always cuts.
std::string TBloqueFile::CutComments(std::string line) const
{
    for (const std::string& marker : FCommentStartString) {
        // An empty marker would be found at position 0 of any line, and the search below would
        // then cut at the first blank.
        if (marker.empty())
            continue;
        const std::size_t first = line.find(marker);
        // With the marker ";", "a=1 ; note" is cut to "a=1 ", and Parse trims the rest. An
        // indented marker is past position 0, so that line becomes blank.
        if (first != std::string::npos && first > 0)
            line.erase(first);
        // This matters for a line that begins with the marker, which the first cut leaves whole:
        // ";raw ;note" becomes ";raw".
        const std::size_t blank = line.find(" " + marker);
        if (blank != std::string::npos)
            line.erase(blank);
    }
    return line;
}

// Without merging, each header opens a new section and each key line is added, so duplicates stay
// and lookups find the first. With merging, a header reopens the section of that name if there is
// one, and a key replaces the line that has its name.
void TBloqueFile::Parse(const TStrings& list, bool merging)
{
    Section* current = nullptr;
    bool keepEmptyLines = false;
    for (const std::string& raw : list) {
        const std::string line = Trim(CutComments(raw));
        // The size test keeps a lone "[" from passing as both the opening and the closing bracket.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const std::string name = Trim(std::string_view(line).substr(1, line.size() - 2));
            // The end markers are tested before any section is opened, so a section with one of
            // these names cannot be read back.
            if (SameText(name, FEndSection) || SameText(name, FEndFile)) {
                keepEmptyLines = false;
                continue;
            }
            // Blank lines inside a section are kept as lines and count in its indexes. After an
            // end marker they are spacing, such as GetStrings writes when FCompression is off, and
            // are dropped.
            keepEmptyLines = true;
            current = merging ? FindSection(name) : nullptr;
            // Adding to FSections may move its elements, so current is taken afresh from the new
            // element and no older pointer is used afterwards.
            if (current == nullptr)
                current = &FSections.emplace_back(Section{name, {}});
            continue;
        }
        // Text ahead of the first header belongs to no section and is dropped.
        if (current == nullptr || (line.empty() && !keepEmptyLines))
            continue;
        const std::size_t equal = line.find('=');
        if (equal == std::string::npos) {
            // A line without "=" is added even when merging, so appending the same lines twice
            // stores it twice.
            current->lines.push_back({line, std::nullopt});
        } else if (merging) {
            SetKeyLine(*current, line.substr(0, equal), line.substr(equal + 1));
        } else {
            TLineBloqueFile key;
            key.SetOriginalCle(line.substr(0, equal));
            key.SetOriginalValue(line.substr(equal + 1));
            // The searchable text has no blanks around "=", while the key beside it remembers
            // them: "Key = 5" is searched as "Key=5" and written as it was.
            current->lines.push_back({key.Cle() + "=" + key.Value(), key});
        }
    }
}

void TBloqueFile::Clear()
{
    // Only the sections go; the comment markers, end marker names and other settings stay.
    FSections.clear();
}

// Sections already held are not removed here; SetText calls Clear first for that reason.
void TBloqueFile::SetStrings(const TStrings& List)
{
    Parse(List, false);
}

void TBloqueFile::AppendFromStrings(const TStrings& S)
{
    Parse(S, true);
}

// The blanks the trim took off come back, except before a value that begins with a comment
// marker: a blank there would turn the value into a comment on the next read.
std::string TBloqueFile::WrittenKeyLine(const TLineBloqueFile& key) const
{
    const bool valueStartsWithMarker =
        std::any_of(FCommentStartString.begin(), FCommentStartString.end(), [&](const std::string& marker) {
            // Comparing zero characters gives equality, so an empty marker has to be ruled out or
            // it would match every value.
            return !marker.empty() && key.Value().compare(0, marker.size(), marker) == 0;
        });
    return key.OriginalCle() + "=" + (valueStartsWithMarker ? key.Value() : key.OriginalValue());
}

TStrings TBloqueFile::GetStrings() const
{
    TStrings out;
    for (const Section& section : FSections) {
        out.push_back("[" + section.name + "]");
        for (const Line& line : section.lines) {
            // A line with a key is rebuilt with its blanks and any other is written as stored.
            // Empty lines are left out though they count in memory, so line indexes can shift
            // after a save and a reload.
            if (line.key)
                out.push_back(WrittenKeyLine(*line.key));
            else if (!line.text.empty())
                out.push_back(line.text);
        }
        out.push_back("[" + FEndSection + "]");
        if (!FCompression)
            out.emplace_back();
    }
    out.push_back("[" + FEndFile + "]");
    return out;
}

std::string TBloqueFile::Text() const
{
    std::string text;
    for (const std::string& line : GetStrings())
        text += line + "\r\n";
    return text;
}

// Lines end with CR LF, LF or CR alone.
void TBloqueFile::SetText(const std::string& Value)
{
    TStrings lines;
    std::size_t start = 0;
    // A line end that closes the text adds no empty line after it: "a\r\n" gives one line, while
    // "a\n\nb" gives three, the middle one empty.
    while (start < Value.size()) {
        const std::size_t end = Value.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(Value.substr(start));
            break;
        }
        lines.push_back(Value.substr(start, end - start));
        // CR LF is stepped over as one line end; taken as two, it would put an empty line after
        // each line of the text.
        start = end + (Value[end] == '\r' && end + 1 < Value.size() && Value[end + 1] == '\n' ? 2 : 1);
    }
    Clear();
    SetStrings(lines);
}

void TBloqueFile::Assign(const TBloqueFile& value)
{
    // The copy goes through the written text, so empty lines are lost, and it is read with this
    // document's own markers, which do not change. The text is built before SetText clears
    // anything, so assigning a document to itself keeps its sections.
    SetText(value.Text());
}

// ---- sections and lines ------------------------------------------------------------------

const TBloqueFile::Section* TBloqueFile::FindSection(const std::string& name) const
{
    // The wanted name is trimmed but the stored names are compared as they are. With duplicates,
    // the first section wins.
    const std::string wanted = Trim(name);
    const auto it = std::find_if(FSections.begin(), FSections.end(),
                                 [&](const Section& section) { return SameText(section.name, wanted); });
    // The pointer leads into FSections, and adding or erasing a section can leave it dangling.
    return it == FSections.end() ? nullptr : &*it;
}

TBloqueFile::Section* TBloqueFile::FindSection(const std::string& name)
{
    // std::as_const selects the const overload; without it this function would call itself without
    // end. Casting const away is sound because this object is not const here.
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

// A missing section is created at the end, so a write cannot fail for want of one. Use the
// reference before adding another section.
TBloqueFile::Section& TBloqueFile::SectionForWrite(const std::string& name)
{
    Section* section = FindSection(name);
    return section != nullptr ? *section : FSections.emplace_back(Section{name, {}});
}

namespace {

// A template, so that one search serves const and non-const lists and returns the matching kind of
// iterator.
template <typename Lines>
auto FindKey(Lines& lines, std::string_view ident)
{
    return std::find_if(lines.begin(), lines.end(), [&](const auto& line) {
        // The search reads the text and not the key, so a raw line stored as "a=b" is found too.
        // The name must match exactly apart from case, blanks included.
        const auto name = NameOf(line.text);
        return name && SameText(*name, ident);
    });
}

} // namespace

void TBloqueFile::SetKeyLine(Section& section, const std::string& ident, const std::string& value)
{
    TLineBloqueFile key;
    key.SetOriginalCle(ident);
    key.SetOriginalValue(value);
    Line line{key.Cle() + "=" + key.Value(), key};
    // The trimmed name is what gets searched. An existing line is replaced where it stands,
    // keeping its index; a new one goes to the end.
    const auto existing = FindKey(section.lines, key.Cle());
    if (existing == section.lines.end())
        section.lines.push_back(std::move(line));
    else
        *existing = std::move(line);
}

bool TBloqueFile::SectionExists(const std::string& Section) const
{
    return FindSection(Section) != nullptr;
}

int TBloqueFile::CountSectionValues(const std::string& Section) const
{
    const auto* section = FindSection(Section);
    // A missing section gives -1 and an empty one gives 0, so callers can tell them apart.
    return section == nullptr ? -1 : static_cast<int>(section->lines.size());
}

int TBloqueFile::IndexOfLigne(const std::string& Section, const std::string& ligne) const
{
    const auto* section = FindSection(Section);
    if (section == nullptr)
        return -1;
    // The whole text is compared, so a key line must be given as it is stored, "Key=value" without
    // blanks around "=".
    const auto it = std::find_if(section->lines.begin(), section->lines.end(),
                                 [&](const Line& line) { return SameText(line.text, ligne); });
    return it == section->lines.end() ? -1 : static_cast<int>(it - section->lines.begin());
}

TStrings TBloqueFile::ReadSections() const
{
    TStrings names;
    for (const Section& section : FSections)
        names.push_back(section.name);
    return names;
}

TStrings TBloqueFile::ReadSection(const std::string& Section) const
{
    // A line without a name gives an empty entry, so entry i belongs to line i and the index can
    // be passed to the calls that take a line number.
    TStrings keys;
    if (const auto* section = FindSection(Section))
        for (const Line& line : section->lines)
            keys.emplace_back(NameOf(line.text).value_or(""));
    return keys;
}

TStrings TBloqueFile::ReadSectionValues(const std::string& Section) const
{
    TStrings lines;
    if (const auto* section = FindSection(Section))
        for (const Line& line : section->lines)
            lines.push_back(line.text);
    return lines;
}

TStrings TBloqueFile::ReadSectionComplet(const std::string& Section) const
{
    return ReadSectionValues(Section);
}

bool TBloqueFile::ValueExists(const std::string& Section, const std::string& Ident) const
{
    const auto* section = FindSection(Section);
    return section != nullptr && FindKey(section->lines, Ident) != section->lines.end();
}

std::string TBloqueFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default) const
{
    const auto* section = FindSection(Section);
    if (section == nullptr)
        return Default;
    const auto line = FindKey(section->lines, Ident);
    if (line == section->lines.end())
        return Default;
    // FindKey matched, so there is an "=" to find. A key that exists with nothing after it does
    // not give Default, and Default itself is returned without being unprotected.
    return UnprotectValue(line->text.substr(line->text.find('=') + 1));
}

std::string TBloqueFile::ReadString(const std::string& Section, int Line, const std::string& Default) const
{
    const auto* section = FindSection(Section);
    if (section == nullptr || Line < 0 || Line >= static_cast<int>(section->lines.size()))
        return Default;
    // This is the whole stored line, name included, with its value still protected.
    return section->lines[static_cast<std::size_t>(Line)].text;
}

void TBloqueFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    // Protection comes before SetKeyLine, which trims its input and would otherwise work on the
    // bare value.
    SetKeyLine(SectionForWrite(Section), Ident, ProtectValue(Value, FCommentStartString));
}

void TBloqueFile::WriteString(const std::string& Section, int Line, const std::string& Value)
{
    // Line -1 appends, a lower number inserts at the front, and any other replaces. The section is
    // created if needed.
    auto& lines = SectionForWrite(Section).lines;
    if (Line == -1)
        lines.push_back({Value, std::nullopt});
    else if (Line < -1)
        lines.insert(lines.begin(), {Value, std::nullopt});
    else {
        const auto index = static_cast<std::size_t>(Line);
        if (index >= lines.size())
            lines.resize(index + 1);
        lines[index] = {Value, std::nullopt};
    }
}

void TBloqueFile::WriteSection(const std::string& Section, const TStrings& Strings)
{
    // The old section is erased and a new one added at the end, so the section loses its former
    // place in the document.
    EraseSection(Section);
    FSections.push_back({Section, {}});
    AddStrings(Section, Strings);
}

void TBloqueFile::AddStrings(const std::string& Section, const TStrings& value)
{
    auto& lines = SectionForWrite(Section).lines;
    // Texts are stored as raw lines even when they hold "=", and are written back unchanged.
    // FindKey still finds them, and a later WriteString on such a name turns the line into a key
    // line.
    for (const std::string& text : value)
        lines.push_back({text, std::nullopt});
}

void TBloqueFile::EraseSection(const std::string& Section)
{
    // The offset from the start of the storage turns the pointer into the iterator that erase
    // needs.
    if (const auto* section = FindSection(Section))
        FSections.erase(FSections.begin() + (section - FSections.data()));
}

void TBloqueFile::EraseSection(int numero)
{
    if (numero >= 0 && numero < CountSection())
        FSections.erase(FSections.begin() + numero);
}

void TBloqueFile::DeleteValue(const std::string& Section, const std::string& Ident)
{
    if (auto* section = FindSection(Section)) {
        // The name is trimmed here, which ReadString and ValueExists do not do.
        const auto line = FindKey(section->lines, Trim(Ident));
        if (line != section->lines.end())
            section->lines.erase(line);
    }
}

// ---- typed values ------------------------------------------------------------------------

namespace {

std::optional<double> ToDouble(const DecimalText& number)
{
    // The parts are joined into a form that from_chars reads whatever the locale: digits "125"
    // with exponent -2 give "125e-2", which is 1.25. Empty digits stand for zero.
    const std::string text = (number.negative ? "-" : "") + (number.digits.empty() ? "0" : number.digits) +
                             "e" + std::to_string(number.exponent);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The text must be used up and the result must fit a double; otherwise there is no value and
    // the caller falls back on its default.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A decimal comma or a decimal point, never both, and no thousands separator.
std::optional<double> ParseFloat(std::string_view text)
{
    const auto number = ScanDecimalText(text);
    return number ? ToDouble(*number) : std::nullopt;
}

std::optional<int> ParseInteger(std::string_view text)
{
    text = TrimBlanks(text);
    // std::from_chars takes a minus sign but no plus sign, so a leading "+" is removed first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12abc" and a number too large for int both give no value, rather than 12 or a clipped
    // number.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

// Any standard exception from the reader is rethrown with the section and name, so the message
// tells which value failed. The return type is deduced, so this definition has to stand above its
// callers.
template <typename Reader>
auto TBloqueFile::ReadTyped(const std::string& Section, const std::string& Ident, Reader reader) const
{
    try {
        return reader();
    } catch (const std::exception& failure) {
        throw EBloqueFileException("Erreur lecture \"TBloqueFile\"  (Section= " + Section +
                                   " Ident= " + Ident + ") : " + failure.what());
    }
}

bool TBloqueFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const
{
    return ReadTyped(Section, Ident, [&] {
        const std::string text = ReadString(Section, Ident, "");
        if (const auto number = ScanDecimalText(text))
            return !number->digits.empty();
        return Default;
    });
}

void TBloqueFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value)
{
    WriteString(Section, Ident, Value ? "-1" : "0");
}

int TBloqueFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) const
{
    // Reading with an empty default makes a missing key and an empty value alike: ParseInteger
    // refuses the empty text and Default is returned.
    return ReadTyped(Section, Ident,
                     [&] { return ParseInteger(ReadString(Section, Ident, "")).value_or(Default); });
}

void TBloqueFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value)
{
    WriteString(Section, Ident, std::to_string(Value));
}

double TBloqueFile::ReadExtended(const std::string& Section, const std::string& Ident, double Default) const
{
    return ParseFloat(ReadString(Section, Ident, "")).value_or(Default);
}

// The shortest text that reads back as the same double, with the process's decimal separator.
void TBloqueFile::WriteExtended(const std::string& Section, const std::string& Ident, double Value)
{
    char buffer[64];
    // The shortest form of a double takes about two dozen characters at most, so 64 are enough and
    // the error code is not tested.
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), Value);
    std::string text(buffer, result.ptr);
    // to_chars writes a point whatever the locale; with a comma as separator, 0.5 is stored as
    // "0,5".
    std::replace(text.begin(), text.end(), '.', CurrentFormatSettings().DecimalSeparator);
    WriteString(Section, Ident, text);
}

namespace {

std::string ListKey(const std::string& ident, std::size_t index)
{
    return ident + "-" + std::to_string(index);
}

} // namespace

TStrings TBloqueFile::ReadStrings(const std::string& Section, const std::string& Ident) const
{
    TStrings strings;
    // The list is stored under "Ident-0", "Ident-1" and so on, and its present size is the next
    // index to look for. The first missing number ends it, so entries after a gap are not read.
    while (ValueExists(Section, ListKey(Ident, strings.size())))
        strings.push_back(ReadString(Section, ListKey(Ident, strings.size()), ""));
    return strings;
}

void TBloqueFile::WriteStrings(const std::string& Section, const std::string& Ident, const TStrings& Strings)
{
    // Entries beyond the new size are not removed: writing two strings over four leaves "-2" and
    // "-3" to be read back, so call EraseStrings first when a list may shrink.
    for (std::size_t i = 0; i < Strings.size(); ++i)
        WriteString(Section, ListKey(Ident, i), Strings[i]);
}

void TBloqueFile::EraseStrings(const std::string& Section, const std::string& Ident)
{
    // Each test concerns the next number, not the one just deleted, so the loop goes on until a
    // number is missing.
    for (std::size_t i = 0; ValueExists(Section, ListKey(Ident, i)); ++i)
        DeleteValue(Section, ListKey(Ident, i));
}

// ---- escaping as one line ----------------------------------------------------------------

std::string StrEncode(const std::string& text)
{
    std::string encoded;
    bool inRun = false;
    for (const char c : text) {
        // The quote is coded as "#39" because it delimits the runs. The unsigned cast keeps bytes
        // from 0x80 up, such as accented letters, inside the runs instead of counting them as
        // below 32.
        const bool coded = static_cast<unsigned char>(c) < 32 || c == '\'';
        // A quote is written just where the state changes: a plain character outside a run opens
        // one and a coded character inside closes it. "a", a line feed and "b" give 'a'#10'b'.
        if (coded != !inRun) {
            encoded += '\'';
            inRun = !inRun;
        }
        if (coded)
            encoded += "#" + std::to_string(static_cast<unsigned char>(c));
        else
            encoded += c;
    }
    if (inRun)
        encoded += '\'';
    return encoded;
}

namespace {

// The caller must have ruled out surrogates and codes above 0x10FFFF. The code is split into
// groups of six bits: 233 gives the bytes C3 A9, and 0x20AC gives E2 82 AC.
void AppendUtf8(std::string& out, unsigned long code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

// Outside a quoted run only "#" and a character code may stand.
std::string StrDecode(const std::string& text)
{
    const auto malformed = [&] { return EBloqueFileException("Error in StrDecode : " + text); };
    std::string decoded;
    bool inRun = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\'') {
            // A quote toggles the state and adds nothing, so a doubled quote does not stand for a
            // quote character; that one comes as "#39".
            inRun = !inRun;
            ++i;
        } else if (inRun) {
            decoded += c;
            ++i;
        } else if (c == '#') {
            // The digits run up to the first other character, so codes may follow each other
            // directly, as in "#13#10".
            const std::size_t digits = text.find_first_not_of("0123456789", i + 1);
            const std::size_t end = digits == std::string::npos ? text.size() : digits;
            if (end == i + 1 || end - i > 8)
                throw malformed();
            // The test above requires one to seven digits, so std::stoul has something to read and
            // cannot overflow. Seven are enough for 1114111, the highest Unicode code.
            const unsigned long code = std::stoul(text.substr(i + 1, end - i - 1));
            // Surrogates are not characters by themselves and have no valid UTF-8 form.
            if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                throw malformed();
            AppendUtf8(decoded, code);
            i = end;
        } else {
            throw malformed();
        }
    }
    return decoded;
}

} // namespace ardela::foundation
