/*
 * Holds a sectioned text document in memory as an ordered vector of sections, each with an ordered
 * vector of lines, and moves it between strings, streams, disk files and a file provider. Reading
 * ends in Parse, which either adds new sections or merges into those already held; writing starts
 * from GetStrings, and EncodedText turns its lines into bytes for disk and streams. Lookups search
 * a line's text, while the optional key record beside it keeps the blank counts for writing. Typed
 * values travel as text through ReadString and WriteString. The file name and mode decide where
 * UpdateFile writes, so a document must be bound before it can be saved that way. StrEncode and
 * StrDecode stand apart and use no document.
 */
#include "foundation/serialisation/bloque_file.h"

#include "foundation/core/bool_strings.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/core/number_text.h"
#include "foundation/files/file_errors.h"
#include "foundation/files/file_util.h"
#include "foundation/format/format.h"
#include "foundation/messages/interaction.h"
#include "foundation/serialisation/bloque_value_escape.h"
#include "foundation/text/string_lines.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_codec.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <utility>

namespace ardela::foundation {

namespace {

// Taking an unsigned char matters: bytes of 128 and above, as in UTF-8 letters, would be negative
// in a signed char and be trimmed as if they were blanks. Tabs and other control characters count
// as blanks here.
bool IsTrimmed(unsigned char c)
{
    return c <= ' ';
}

std::string Trim(std::string_view text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    // The first < last test also ends the scan on an all-blank text, which then gives an empty
    // string.
    while (first < last && IsTrimmed(text[first])) {
        ++first;
    }
    while (last > first && IsTrimmed(text[last - 1])) {
        --last;
    }
    return std::string(text.substr(first, last - first));
}

// The name part of a stored line: the text before its first "=", or nothing.
std::optional<std::string_view> NameOf(std::string_view text)
{
    // The first "=" splits, so "a=b=c" has the name "a", and "=x" has an empty name rather than
    // none. The result is a view into the line and must not outlive it.
    const std::size_t equal = text.find('=');
    if (equal == std::string_view::npos) {
        return std::nullopt;
    }
    return text.substr(0, equal);
}

// The blank counts are public fields, so a negative one can arrive here; without the clamp the
// cast would turn it into a huge length.
std::string Blanks(int count)
{
    return std::string(static_cast<std::size_t>(std::max(count, 0)), ' ');
}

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

void TLineBloqueFile::SetOriginalCle(const std::string& text)
{
    FCle = Trim(text);
    // The count covers what was removed at both ends, and OriginalCle puts it all back after the
    // key as spaces, so a tab returns as a space. Parse passes a line that is already trimmed, so
    // there the count is just the gap before the "=".
    NbBeforeSpace = TrimmedCount(text, FCle);
}

std::string TLineBloqueFile::OriginalValue() const
{
    return Blanks(NbAfterSpace) + FValue;
}

void TLineBloqueFile::SetOriginalValue(const std::string& text)
{
    FValue = Trim(text);
    // For the line "a  = b" the key keeps a count of 2 and the value a count of 1, which lets the
    // line be written back with the same spacing.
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

TBloqueFile::TBloqueFile(const std::string& FileName, bool UpdateOnDestroy)
    : FFileName(FileName), FUpdateOnDestroy(UpdateOnDestroy), FMode(TBloqueFileMode::bfmDisk)
{
    // The result is ignored on purpose of the binding: a missing file leaves an empty document
    // that still knows its name, so a later UpdateFile has a target.
    ReadFromDisk(FileName, false);
}

TBloqueFile::TBloqueFile(const std::string& FileName, const std::shared_ptr<TFileProvider>& AFileProvider)
    : FFileName(FileName), FUpdateOnDestroy(true), FFileProvider(AFileProvider),
      FMode(TBloqueFileMode::bfmProvider)
{
    // RequireProvider runs before the read, so a null provider ends construction with an
    // exception. The document itself keeps just a weak reference, and the caller must keep the
    // provider alive.
    ReadFromProvider(RequireProvider(AFileProvider, FileName), FileName, false);
}

TBloqueFile::~TBloqueFile()
{
    // The callback runs in the destructor body, before any member is destroyed, so it can still
    // read the document or call UpdateFile. FUpdateOnDestroy is not consulted here.
    if (OnDestroy) {
        OnDestroy(*this);
    }
}

// ---- parsing and writing -----------------------------------------------------------------

// A marker cuts the line where it first occurs, unless that is the very first character (a
// line that begins with a marker is a raw line); a blank followed by the marker always cuts.
std::string TBloqueFile::CutComments(std::string line) const
{
    for (const std::string& marker : FCommentStartString) {
        // An empty marker would be found at position 0 of every line, and the search for a blank
        // plus the marker would then cut at the first space.
        if (marker.empty()) {
            continue;
        }
        const std::size_t first = line.find(marker);
        if (first != std::string::npos && first > 0) {
            line.erase(first);
        }
        // This second search matters when the line starts with the marker, since the first search
        // then stops at position 0. With the marker "!", the line "! a !b" is kept but shortened
        // to "! a".
        const std::size_t blank = line.find(" " + marker);
        if (blank != std::string::npos) {
            line.erase(blank);
        }
    }
    return line;
}

// Turns lines into sections. Without merging, each section header adds a section, even under a
// name already present, and key lines are appended as they come. With merging, a header reopens
// the first section of that name, a key line replaces the line with the same key, and raw lines
// are still appended.
void TBloqueFile::Parse(const TStrings& list, bool merging)
{
    StoredSection* current = nullptr;
    bool keepEmptyLines = false;
    for (const std::string& raw : list) {
        // Comments are cut before trimming, so the blanks that stood between the text and its
        // comment go too. The comment is not stored, so a later save does not bring it back.
        const std::string line = Trim(CutComments(raw));
        // The length test comes first because front and back need a non-empty line, and it keeps
        // size() - 2 from wrapping below zero.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const std::string name = Trim(std::string_view(line).substr(1, line.size() - 2));
            if (SameText(name, FEndSection) || SameText(name, FEndFile)) {
                // The end marker leaves current as it is and just stops the keeping of empty
                // lines, so the blank line GetStrings writes after a section is not read back as
                // content.
                keepEmptyLines = false;
                continue;
            }
            keepEmptyLines = true;
            current = merging ? FindSection(name) : nullptr;
            if (current == nullptr) {
                // Adding to the vector may move the stored sections, so pointers taken earlier are
                // no longer valid; current is reassigned right here for that reason.
                current = &FSections.emplace_back(StoredSection{name, {}});
            }
            continue;
        }
        // Lines ahead of the first section header have nowhere to go and are dropped. Empty lines
        // inside an open section are kept and take up a line position.
        if (current == nullptr || (line.empty() && !keepEmptyLines)) {
            continue;
        }
        const std::size_t equal = line.find('=');
        if (equal == std::string::npos) {
            current->lines.push_back({line, std::nullopt});
        } else if (merging) {
            SetKeyLine(*current, line.substr(0, equal), line.substr(equal + 1));
        } else {
            TLineBloqueFile key;
            key.SetOriginalCle(line.substr(0, equal));
            key.SetOriginalValue(line.substr(equal + 1));
            // The stored text is the trimmed form, so "a  = b" is searched and returned as "a=b",
            // while the key record keeps the spacing for writing.
            current->lines.push_back({key.Cle() + "=" + key.Value(), key});
        }
    }
}

void TBloqueFile::Clear()
{
    FSections.clear();
}

// Adds to the sections already held; SetText is the call that clears first.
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
            // Without the empty test, an empty marker would match every value. A value shorter
            // than the marker is no problem, since compare from position 0 uses the characters
            // there are.
            return !marker.empty() && key.Value().compare(0, marker.size(), marker) == 0;
        });
    return key.OriginalCle() + "=" + (valueStartsWithMarker ? key.Value() : key.OriginalValue());
}

TStrings TBloqueFile::GetStrings() const
{
    TStrings out;
    for (const StoredSection& section : FSections) {
        out.push_back("[" + section.name + "]");
        for (const StoredLine& line : section.lines) {
            if (line.key) {
                out.push_back(WrittenKeyLine(*line.key));
            } else if (!line.text.empty()) {
                // Empty lines held in memory are left out of the output, so line positions after a
                // save and a reload can be lower than before.
                out.push_back(line.text);
            }
        }
        out.push_back("[" + FEndSection + "]");
        if (!FCompression) {
            out.emplace_back();
        }
    }
    out.push_back("[" + FEndFile + "]");
    return out;
}

std::string TBloqueFile::Text() const
{
    return LinesToText(GetStrings());
}

void TBloqueFile::SetText(const std::string& Value)
{
    Clear();
    SetStrings(TextToLines(Value));
}

// ---- streams and files -------------------------------------------------------------------

namespace {

std::string ReadAll(std::istream& stream)
{
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

} // namespace

// Gives a reference to the caller's provider without taking ownership, so it is valid for as long
// as that shared pointer keeps the provider alive.
TFileProvider& TBloqueFile::RequireProvider(const std::shared_ptr<TFileProvider>& provider,
                                            const std::string& fileName)
{
    if (!provider) {
        throw EBloqueFileException("Le fichier \"" + fileName + "\" demande un fournisseur de fichiers");
    }
    return *provider;
}

// Common route for bytes from disk and from streams: decode first, then split, so the line and
// marker searches work on decoded text.
void TBloqueFile::ParseBytes(const std::string& bytes, bool merging)
{
    Parse(TextToLines(DecodeTextFileBytes(bytes)), merging);
}

// Returns false when the path is not a regular file, which also covers a folder or a failed status
// query, because the error_code form does not throw. A file that exists but cannot be opened goes
// to RaiseOpenError instead.
bool TBloqueFile::ReadFromDisk(const std::string& fileName, bool merging)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error)) {
        return false;
    }
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        // The system error has to be picked up straight after the failed open, before another call
        // can overwrite it.
        RaiseOpenError(fileName, LastSystemError());
    }
    ParseBytes(ReadAll(in), merging);
    return true;
}

// A file the provider does not hold reads as nothing, as a missing disk file does.
void TBloqueFile::ReadFromProvider(TFileProvider& provider, const std::string& fileName, bool merging)
{
    if (provider.FileExists(fileName)) {
        Parse(provider.FileToStrings(fileName), merging);
    }
}

void TBloqueFile::LoadFromStream(std::istream& Stream)
{
    Clear();
    ParseBytes(ReadAll(Stream), false);
}

// Unlike the constructor, this treats a missing file as an open error. The open is tried before
// LoadFromStream clears the content, and the name and mode change after the load.
void TBloqueFile::LoadFromFile(const std::string& FileName)
{
    std::ifstream in(FileName, std::ios::binary);
    if (!in) {
        RaiseOpenError(FileName, LastSystemError());
    }
    LoadFromStream(in);
    FFileName = FileName;
    FMode = TBloqueFileMode::bfmDisk;
}

// The document is UTF-8 in memory and becomes Windows-1252 here, on its way to a stream or a disk
// file.
std::string TBloqueFile::EncodedText(std::string_view lineEnd) const
{
    return Utf8ToWindows1252(LinesToText(GetStrings(), lineEnd));
}

std::string_view TBloqueFile::StreamLineEnd() const
{
    return FCompression ? "\n" : "\r\n";
}

// The old file stays whole until the new content is safely on the disk.
void TBloqueFile::WriteDiskFile(const std::string& fileName, std::string_view lineEnd) const
{
    EcritFichierSur(fileName, EncodedText(lineEnd));
}

void TBloqueFile::SaveToStream(std::ostream& Stream) const
{
    const std::string bytes = EncodedText(StreamLineEnd());
    Stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TBloqueFile::SaveToFile(const std::string& FileName) const
{
    WriteDiskFile(FileName, StreamLineEnd());
}

// Writes to the bound target. The mode picks the route: disk gets encoded bytes, while the
// provider gets the lines and handles them itself.
void TBloqueFile::UpdateFile()
{
    if (FFileName.empty() || FMode == TBloqueFileMode::bfmMem) {
        return;
    }
    // Stands outside the try block, so an exception from event handling is not reported as a
    // failed save.
    Interaction().ProcessPendingEvents();
    try {
        if (FMode == TBloqueFileMode::bfmDisk) {
            // The line end is fixed here, so compression still drops the empty lines between
            // sections but does not switch to LF as it does in SaveToFile.
            WriteDiskFile(FFileName, "\r\n");
        } else if (const auto provider = FFileProvider.lock()) {
            // The locked pointer keeps the provider alive for the whole write, even if its last
            // other owner lets go meanwhile.
            provider->FileFromStrings(FFileName, GetStrings());
        }
    } catch (const std::exception& failure) {
        throw EBloqueFileException("Impossible de sauvegarde le fichier " + FFileName + ".(" +
                                   failure.what() + ")");
    }
}

void TBloqueFile::AppendFromStream(std::istream& Stream)
{
    ParseBytes(ReadAll(Stream), true);
}

// A disk file wins and its name becomes the document's, with the mode left as it was. If there is
// none, a document bound to a provider merges the provider's file and keeps its own name.
void TBloqueFile::AppendFromFile(const std::string& FileName)
{
    if (ReadFromDisk(FileName, true)) {
        FFileName = FileName;
        return;
    }
    if (const auto provider = FFileProvider.lock(); provider && FMode == TBloqueFileMode::bfmProvider) {
        ReadFromProvider(*provider, FileName, true);
    }
}

void TBloqueFile::AppendFromFile(const std::string& FileName,
                                 const std::shared_ptr<TFileProvider>& AFileProvider)
{
    // The binding changes after the read, so an exception from the check or the provider leaves
    // the name, provider and mode as they were.
    ReadFromProvider(RequireProvider(AFileProvider, FileName), FileName, true);
    FFileName = FileName;
    FFileProvider = AFileProvider;
    FMode = TBloqueFileMode::bfmProvider;
}

// Merges like AppendFromFile but leaves the name and mode alone, so UpdateFile still writes to the
// earlier target. A missing file changes nothing.
void TBloqueFile::UpdateFromFile(const std::string& FileName)
{
    ReadFromDisk(FileName, true);
}

void TBloqueFile::UpdateFromFile(const std::string& FileName, TFileProvider& FileProvider)
{
    ReadFromProvider(FileProvider, FileName, true);
}

// Copies the content through text and leaves this document's name, mode and settings alone. The
// text is parsed with this document's own end names and markers, so both documents need the same
// ones. The text is built before SetText clears, so assigning a document to itself works.
void TBloqueFile::Assign(const TBloqueFile& value)
{
    SetText(value.Text());
}

// ---- sections and lines ------------------------------------------------------------------

const TBloqueFile::StoredSection* TBloqueFile::FindSection(const std::string& name) const
{
    const std::string wanted = Trim(name);
    const auto it = std::find_if(FSections.begin(), FSections.end(), [&](const StoredSection& section) {
        return SameText(section.name, wanted);
    });
    // Where several sections share a name, the first one is returned. The pointer points into the
    // vector and is good until a section is added or removed.
    return it == FSections.end() ? nullptr : &*it;
}

TBloqueFile::StoredSection* TBloqueFile::FindSection(const std::string& name)
{
    // Reuses the const search; casting const away is valid because this overload runs on a
    // document that is not const.
    return const_cast<StoredSection*>(std::as_const(*this).FindSection(name));
}

TBloqueFile::StoredSection& TBloqueFile::SectionForWrite(const std::string& name)
{
    StoredSection* section = FindSection(name);
    // The reference is good until the next section is added or removed, so callers use it at once
    // and do not store it.
    return section != nullptr ? *section : FSections.emplace_back(StoredSection{name, {}});
}

namespace {

// A template so that const and non-const line vectors each get their own iterator type. It
// searches the text and not the key record, so a raw line such as "a=1" added by AddStrings is
// found by its key too.
template <typename Lines>
auto FindKey(Lines& lines, std::string_view ident)
{
    return std::find_if(lines.begin(), lines.end(), [&](const auto& line) {
        const auto name = NameOf(line.text);
        return name && SameText(*name, ident);
    });
}

} // namespace

void TBloqueFile::SetKeyLine(StoredSection& section, const std::string& ident, const std::string& value)
{
    TLineBloqueFile key;
    key.SetOriginalCle(ident);
    key.SetOriginalValue(value);
    StoredLine line{key.Cle() + "=" + key.Value(), key};
    // A replaced line keeps its position in the section, so the order of keys in the file is
    // stable. Its old spacing is not kept; the counts come from the new key and value.
    const auto existing = FindKey(section.lines, key.Cle());
    if (existing == section.lines.end()) {
        section.lines.push_back(std::move(line));
    } else {
        *existing = std::move(line);
    }
}

bool TBloqueFile::SectionExists(const std::string& Section) const
{
    return FindSection(Section) != nullptr;
}

int TBloqueFile::CountSectionValues(const std::string& Section) const
{
    const auto* section = FindSection(Section);
    // -1 means no such section and 0 an empty one. Raw and empty lines count as well as key lines.
    return section == nullptr ? -1 : static_cast<int>(section->lines.size());
}

int TBloqueFile::IndexOfLigne(const std::string& Section, const std::string& ligne) const
{
    const auto* section = FindSection(Section);
    if (section == nullptr) {
        return -1;
    }
    // The comparison takes the whole stored text, so a line read as "a = b" is found by "a=b". The
    // index returned fits the Line argument of ReadString and WriteString.
    const auto it = std::find_if(section->lines.begin(), section->lines.end(),
                                 [&](const StoredLine& line) { return SameText(line.text, ligne); });
    return it == section->lines.end() ? -1 : static_cast<int>(it - section->lines.begin());
}

TStrings TBloqueFile::ReadSections() const
{
    TStrings names;
    for (const StoredSection& section : FSections) {
        names.push_back(section.name);
    }
    return names;
}

TStrings TBloqueFile::ReadSection(const std::string& Section) const
{
    TStrings keys;
    if (const auto* section = FindSection(Section)) {
        for (const StoredLine& line : section->lines) {
            // A line without "=" gives an empty entry instead of being skipped, so positions in
            // the list match the line positions in the section.
            keys.emplace_back(NameOf(line.text).value_or(""));
        }
    }
    return keys;
}

TStrings TBloqueFile::ReadSectionValues(const std::string& Section) const
{
    TStrings lines;
    if (const auto* section = FindSection(Section)) {
        for (const StoredLine& line : section->lines) {
            lines.push_back(line.text);
        }
    }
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

// Default is returned for a missing section or key and does not pass through UnprotectValue. A key
// stored as "a=" does exist, so it does not give Default.
std::string TBloqueFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default) const
{
    const auto* section = FindSection(Section);
    if (section == nullptr) {
        return Default;
    }
    const auto line = FindKey(section->lines, Ident);
    if (line == section->lines.end()) {
        return Default;
    }
    // FindKey matches just lines that contain "=", so the find cannot fail here. Cutting at the
    // first one leaves "b=c" as the value of "a=b=c".
    return UnprotectValue(line->text.substr(line->text.find('=') + 1));
}

std::string TBloqueFile::ReadString(const std::string& Section, int Line, const std::string& Default) const
{
    const auto* section = FindSection(Section);
    if (section == nullptr || Line < 0 || Line >= static_cast<int>(section->lines.size())) {
        return Default;
    }
    // Gives the whole line, key included, just as stored and without UnprotectValue.
    return section->lines[static_cast<std::size_t>(Line)].text;
}

void TBloqueFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    // The markers in force now are passed to ProtectValue so that it can take account of them in
    // the value; SetKeyLine then adds or replaces the line.
    SetKeyLine(SectionForWrite(Section), Ident, ProtectValue(Value, FCommentStartString));
}

// Line -1 appends, a lower number inserts at the front, and zero or more replaces that position.
// The text is stored as a raw line, with no trimming or protection.
void TBloqueFile::WriteString(const std::string& Section, int Line, const std::string& Value)
{
    auto& lines = SectionForWrite(Section).lines;
    if (Line == -1) {
        lines.push_back({Value, std::nullopt});
    } else if (Line < -1) {
        lines.insert(lines.begin(), {Value, std::nullopt});
    } else {
        const auto index = static_cast<std::size_t>(Line);
        if (index >= lines.size()) {
            lines.resize(index + 1);
        }
        lines[index] = {Value, std::nullopt};
    }
}

// The old section is removed and a new one added at the end, so rewriting a section changes its
// place in the document.
void TBloqueFile::WriteSection(const std::string& Section, const TStrings& Strings)
{
    EraseSection(Section);
    FSections.push_back({Section, {}});
    AddStrings(Section, Strings);
}

void TBloqueFile::AddStrings(const std::string& Section, const TStrings& value)
{
    auto& lines = SectionForWrite(Section).lines;
    for (const std::string& text : value) {
        lines.push_back({text, std::nullopt});
    }
}

void TBloqueFile::EraseSection(const std::string& Section)
{
    if (const auto* section = FindSection(Section)) {
        // The pointer into the vector minus its start gives the index, which is what erase needs
        // as an iterator.
        FSections.erase(FSections.begin() + (section - FSections.data()));
    }
}

void TBloqueFile::EraseSection(int numero)
{
    if (numero >= 0 && numero < CountSection()) {
        FSections.erase(FSections.begin() + numero);
    }
}

void TBloqueFile::DeleteValue(const std::string& Section, const std::string& Ident)
{
    if (auto* section = FindSection(Section)) {
        // Ident is trimmed here because SetKeyLine stores keys trimmed. Just the first line with
        // that key is removed.
        const auto line = FindKey(section->lines, Trim(Ident));
        if (line != section->lines.end()) {
            section->lines.erase(line);
        }
    }
}

// ---- typed values ------------------------------------------------------------------------

bool TBloqueFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const
{
    // The typed readers pass an empty default, so a missing key goes through the same conversion
    // as a stored text, and value_or supplies Default when the conversion gives nothing.
    return TryStrToBool(ReadString(Section, Ident, "")).value_or(Default);
}

void TBloqueFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value)
{
    WriteString(Section, Ident, BoolToStr(Value));
}

int TBloqueFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) const
{
    return TryStrToInt(ReadString(Section, Ident, "")).value_or(Default);
}

void TBloqueFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value)
{
    WriteString(Section, Ident, IntToStr(Value));
}

double TBloqueFile::ReadExtended(const std::string& Section, const std::string& Ident, double Default) const
{
    return TryTextToFloat(ReadString(Section, Ident, "")).value_or(Default);
}

void TBloqueFile::WriteExtended(const std::string& Section, const std::string& Ident, double Value)
{
    // The number is written with the format settings current at the time of the call. The free
    // function needs its namespace in front because the member accessor FormatFloat hides it.
    const TFormatSettings& settings = CurrentFormatSettings();
    WriteString(Section, Ident,
                FFormatFloat.empty() ? FloatToStr(Value, settings)
                                     : foundation::FormatFloat(FFormatFloat, Value, settings));
}

TDateTime TBloqueFile::ReadDate(const std::string& Section, const std::string& Ident, TDateTime Default) const
{
    // Dates are written and read with the settings current at each moment, so a file written under
    // one date format may not read back under another.
    return TryStrToDate(ReadString(Section, Ident, ""), CurrentFormatSettings()).value_or(Default);
}

void TBloqueFile::WriteDate(const std::string& Section, const std::string& Ident, TDateTime Value)
{
    WriteString(Section, Ident, DateToStr(Value, CurrentFormatSettings()));
}

TDateTime TBloqueFile::ReadDateTime(const std::string& Section, const std::string& Ident,
                                    TDateTime Default) const
{
    return TryStrToDateTime(ReadString(Section, Ident, ""), CurrentFormatSettings()).value_or(Default);
}

void TBloqueFile::WriteDateTime(const std::string& Section, const std::string& Ident, TDateTime Value)
{
    WriteString(Section, Ident, DateTimeToStr(Value, CurrentFormatSettings()));
}

// Whole 64-bit integers and exact amounts: neither is cut down on its way to the file.
void TBloqueFile::WriteVariant(const std::string& Section, const std::string& Ident, const Value& value)
{
    switch (value.Kind()) {
    case ValueKind::Null:
        DeleteValue(Section, Ident);
        return;
    case ValueKind::Int64:
        // Does not go through WriteInteger, whose int parameter could not hold a value such as
        // 5000000000.
        WriteString(Section, Ident, IntToStr(*value.Get<std::int64_t>()));
        return;
    case ValueKind::Double:
        WriteExtended(Section, Ident, *value.Get<double>());
        return;
    case ValueKind::Money:
        WriteString(Section, Ident, CurrToStr(*value.Get<Money>(), CurrentFormatSettings()));
        return;
    case ValueKind::DateTime:
        // ReadVariant reads this kind back with ReadDate, so the two must change together.
        WriteDate(Section, Ident, *value.Get<TDateTime>());
        return;
    case ValueKind::Boolean:
        WriteBool(Section, Ident, *value.Get<bool>());
        return;
    case ValueKind::Text:
        WriteString(Section, Ident, *value.Get<std::string>());
        return;
    case ValueKind::Unassigned:
    case ValueKind::Blob:
    case ValueKind::Json:
        break;
    }
    // Nothing has been written when this is raised, so an existing value under the key stays.
    throw Error("Variant type not supported");
}

Value TBloqueFile::ReadVariant(const std::string& Section, const std::string& Ident,
                               const Value& Default) const
{
    const std::string text = ReadString(Section, Ident, "");
    switch (Default.Kind()) {
    case ValueKind::Null:
        // The text alone cannot tell a missing key from one stored empty, so ValueExists decides
        // between null and an empty text.
        return ValueExists(Section, Ident) ? Value(text) : Value::Null();
    case ValueKind::Int64:
        return TryStrToInt64(text).value_or(*Default.Get<std::int64_t>());
    case ValueKind::Double:
        return ReadExtended(Section, Ident, *Default.Get<double>());
    case ValueKind::Money:
        return TryStrToCurr(text).value_or(*Default.Get<Money>());
    case ValueKind::DateTime:
        return ReadDate(Section, Ident, *Default.Get<TDateTime>());
    case ValueKind::Boolean:
        return ReadBool(Section, Ident, *Default.Get<bool>());
    case ValueKind::Text:
        return ReadString(Section, Ident, *Default.Get<std::string>());
    case ValueKind::Unassigned:
    case ValueKind::Blob:
    case ValueKind::Json:
        break;
    }
    // A Default of one of these kinds gives a fresh Value whatever is stored, where WriteVariant
    // would raise.
    return Value();
}

namespace {

std::string ListKey(const std::string& ident, std::size_t index)
{
    return ident + "-" + std::to_string(index);
}

} // namespace

// Reads the keys Ident-0, Ident-1 and so on, with the size of the list as the next index. The
// first gap ends it: with a-0, a-1 and a-3 stored, two strings come back.
TStrings TBloqueFile::ReadStrings(const std::string& Section, const std::string& Ident) const
{
    TStrings strings;
    while (ValueExists(Section, ListKey(Ident, strings.size()))) {
        strings.push_back(ReadString(Section, ListKey(Ident, strings.size()), ""));
    }
    return strings;
}

// Writes over the numbered keys but does not remove higher ones left from a longer list. Writing
// one string over three leaves Ident-1 and Ident-2 for ReadStrings to find, so call EraseStrings
// first when replacing a list.
void TBloqueFile::WriteStrings(const std::string& Section, const std::string& Ident, const TStrings& Strings)
{
    for (std::size_t i = 0; i < Strings.size(); ++i) {
        WriteString(Section, ListKey(Ident, i), Strings[i]);
    }
}

void TBloqueFile::EraseStrings(const std::string& Section, const std::string& Ident)
{
    // The index is part of the key name and not a position, so it moves on after each delete
    // without skipping a line.
    for (std::size_t i = 0; ValueExists(Section, ListKey(Ident, i)); ++i) {
        DeleteValue(Section, ListKey(Ident, i));
    }
}

// ---- escaping as one line ----------------------------------------------------------------

std::string StrEncode(const std::string& text)
{
    std::string encoded;
    bool inRun = false;
    for (const char c : text) {
        // The cast keeps bytes of 128 and above out of the coded group; they are copied unchanged
        // inside a run.
        const bool coded = static_cast<unsigned char>(c) < 32 || c == '\'';
        // True when a coded character turns up inside a run or a plain one outside, the two cases
        // that need an apostrophe. A tab between a and b gives 'a'#9'b', and two coded characters
        // in a row, such as CR LF, give #13#10 with none between them.
        if (coded != !inRun) {
            encoded += '\'';
            inRun = !inRun;
        }
        if (coded) {
            encoded += "#" + std::to_string(static_cast<unsigned char>(c));
        } else {
            encoded += c;
        }
    }
    if (inRun) {
        encoded += '\'';
    }
    return encoded;
}

// Outside a quoted run only "#" and a character code may stand.
std::string StrDecode(const std::string& text)
{
    const auto malformed = [&] { return EBloqueFileException("Error in StrDecode : " + text); };
    std::string decoded;
    bool inRun = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\'') {
            // An apostrophe just switches the state, so two in a row inside a text add nothing:
            // 'a''b' decodes to ab. A real apostrophe has to come as #39.
            inRun = !inRun;
            ++i;
        } else if (inRun) {
            decoded += c;
            ++i;
        } else if (c == '#') {
            const std::size_t digits = text.find_first_not_of("0123456789", i + 1);
            const std::size_t end = digits == std::string::npos ? text.size() : digits;
            // Rejects "#" without digits and more than 7 digits, since end - i counts the "#" too.
            // Seven are enough for the highest code, 1114111, and keep stoul from overflowing.
            if (end == i + 1 || end - i > 8) {
                throw malformed();
            }
            const unsigned long code = std::stoul(text.substr(i + 1, end - i - 1));
            // Surrogate codes and values past the Unicode range have no UTF-8 form.
            if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
                throw malformed();
            }
            // The code is a Unicode code point and not a byte, so #233 adds the two UTF-8 bytes of
            // é.
            AppendUtf8(decoded, static_cast<char32_t>(code));
            i = end;
        } else {
            throw malformed();
        }
    }
    return decoded;
}

} // namespace ardela::foundation
