#pragma once

#include "foundation/core/date_time.h"
#include "foundation/core/value.h"
#include "foundation/errors/error.h"
#include "foundation/files/file_provider.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ardela::foundation {

class EBloqueFileException : public Error {
public:
    using Error::Error;
};

// One key line: the key and the value as trimmed, and how many characters the trim took off
// (written back as blanks on each side of the "=").
class TLineBloqueFile {
public:
    const std::string& Cle() const { return FCle; }
    const std::string& Value() const { return FValue; }
    std::string OriginalCle() const;
    void SetOriginalCle(const std::string& text);
    std::string OriginalValue() const;
    void SetOriginalValue(const std::string& text);

    int NbBeforeSpace = 0;
    int NbAfterSpace = 0;

private:
    std::string FCle;
    std::string FValue;
};

enum class TBloqueFileMode { bfmMem, bfmDisk, bfmProvider };

// The sectioned text format: named sections of key=value or raw lines, each section ended by
// "[END]" and the document by "[ENDFILE]". A document lives in memory, or is bound to a disk
// file or to a file behind a provider. Saving is always explicit (UpdateFile): nothing is
// written when the object goes away.
class TBloqueFile {
public:
    // An empty memory document.
    TBloqueFile();
    static TBloqueFile CreateMemory() { return TBloqueFile(); }
    static TBloqueFile CreateFromStr(const std::string& Value);
    // Bound to a disk file, read when it exists.
    explicit TBloqueFile(const std::string& FileName, bool UpdateOnDestroy = true);
    // Bound to a file behind a provider (which must be given), read when it exists there.
    TBloqueFile(const std::string& FileName, const std::shared_ptr<TFileProvider>& AFileProvider);
    ~TBloqueFile();
    TBloqueFile(TBloqueFile&&) = default;
    TBloqueFile& operator=(TBloqueFile&&) = default;
    TBloqueFile(const TBloqueFile&) = delete;
    TBloqueFile& operator=(const TBloqueFile&) = delete;

    // ---- settings ----
    const std::string& FileName() const { return FFileName; }
    TBloqueFileMode Mode() const { return FMode; }
    const std::string& EndSection() const { return FEndSection; }
    void SetEndSection(const std::string& value) { FEndSection = value; }
    const std::string& EndFile() const { return FEndFile; }
    void SetEndFile(const std::string& value) { FEndFile = value; }
    // Whether the owner is to write the document back when it lets it go (memory documents:
    // false). The document never writes itself on destruction.
    bool UpdateOnDestroy() const { return FUpdateOnDestroy; }
    void SetUpdateOnDestroy(bool value) { FUpdateOnDestroy = value; }
    // Compact output: no empty line after each section, LF alone in SaveToStream.
    bool Compression() const { return FCompression; }
    void SetCompression(bool value) { FCompression = value; }
    // The comment markers, "!" and "//" by default.
    const TStrings& CommentStartString() const { return FCommentStartString; }
    void SetCommentStartString(const TStrings& markers) { FCommentStartString = markers; }
    // The picture of WriteExtended (FormatFloat's); empty for the platform's shortest text.
    const std::string& FormatFloat() const { return FFormatFloat; }
    void SetFormatFloat(const std::string& picture) { FFormatFloat = picture; }
    // The provider is held weakly: once it is gone, writing back through it writes nothing.
    std::shared_ptr<TFileProvider> FileProvider() const { return FFileProvider.lock(); }
    void SetFileProvider(const std::shared_ptr<TFileProvider>& provider) { FFileProvider = provider; }
    // Called first thing on destruction; it must not throw.
    std::function<void(TBloqueFile&)> OnDestroy;

    int CountSection() const { return static_cast<int>(FSections.size()); }

    // ---- whole document ----
    void Clear();
    void SetStrings(const TStrings& List);
    TStrings GetStrings() const;
    std::string Text() const;
    void SetText(const std::string& Value);
    // Text by its byte-order mark, else ANSI.
    void LoadFromStream(std::istream& Stream);
    // Reads a disk file and binds the document to it.
    void LoadFromFile(const std::string& FileName);
    // ANSI with CR LF; compact: LF alone. Never a byte-order mark.
    void SaveToStream(std::ostream& Stream) const;
    void SaveToFile(const std::string& FileName) const;
    // Writes the document to the file it is bound to (nothing in memory, nor once the provider
    // is gone); a failure raises "Impossible de sauvegarde le fichier %s.(%s)".
    void UpdateFile();
    void AppendFromStrings(const TStrings& S);
    void AppendFromStream(std::istream& Stream);
    void AppendFromFile(const std::string& FileName);
    void AppendFromFile(const std::string& FileName, const std::shared_ptr<TFileProvider>& AFileProvider);
    void UpdateFromFile(const std::string& FileName);
    void UpdateFromFile(const std::string& FileName, TFileProvider& FileProvider);
    void Assign(const TBloqueFile& value);

    // ---- sections and lines ----
    bool SectionExists(const std::string& Section) const;
    int CountSectionValues(const std::string& Section) const;
    int IndexOfLigne(const std::string& Section, const std::string& ligne) const;
    TStrings ReadSections() const;
    TStrings ReadSection(const std::string& Section) const;
    TStrings ReadSectionValues(const std::string& Section) const;
    TStrings ReadSectionComplet(const std::string& Section) const;
    bool ValueExists(const std::string& Section, const std::string& Ident) const;
    std::string ReadString(const std::string& Section, const std::string& Ident,
                           const std::string& Default) const;
    std::string ReadString(const std::string& Section, int Line, const std::string& Default) const;
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
    void WriteString(const std::string& Section, int Line, const std::string& Value);
    void WriteSection(const std::string& Section, const TStrings& Strings);
    void AddStrings(const std::string& Section, const TStrings& value);
    void EraseSection(const std::string& Section);
    void EraseSection(int numero);
    void DeleteValue(const std::string& Section, const std::string& Ident);

    // ---- typed values: a text that does not read as the type gives Default ----
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;
    void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
    int ReadInteger(const std::string& Section, const std::string& Ident, int Default) const;
    void WriteInteger(const std::string& Section, const std::string& Ident, int Value);
    double ReadExtended(const std::string& Section, const std::string& Ident, double Default) const;
    void WriteExtended(const std::string& Section, const std::string& Ident, double Value);
    TDateTime ReadDate(const std::string& Section, const std::string& Ident, TDateTime Default) const;
    void WriteDate(const std::string& Section, const std::string& Ident, TDateTime Value);
    TDateTime ReadDateTime(const std::string& Section, const std::string& Ident, TDateTime Default) const;
    void WriteDateTime(const std::string& Section, const std::string& Ident, TDateTime Value);
    // Null deletes the key; Unassigned, blobs and JSON raise "Variant type not supported".
    void WriteVariant(const std::string& Section, const std::string& Ident, const Value& value);
    // Typed like Default; a null Default gives the stored text, or null when the key is missing.
    Value ReadVariant(const std::string& Section, const std::string& Ident, const Value& Default) const;
    TStrings ReadStrings(const std::string& Section, const std::string& Ident) const;
    void WriteStrings(const std::string& Section, const std::string& Ident, const TStrings& Strings);
    void EraseStrings(const std::string& Section, const std::string& Ident);

private:
    struct StoredLine {
        std::string text;
        std::optional<TLineBloqueFile> key;
    };
    struct StoredSection {
        std::string name;
        std::vector<StoredLine> lines;
    };

    void Parse(const TStrings& list, bool merging);
    void ParseBytes(const std::string& bytes, bool merging);
    void ReadFromProvider(TFileProvider& provider, const std::string& fileName, bool merging);
    bool ReadFromDisk(const std::string& fileName, bool merging);
    static TFileProvider& RequireProvider(const std::shared_ptr<TFileProvider>& provider,
                                          const std::string& fileName);
    std::string EncodedText(std::string_view lineEnd) const;
    std::string_view StreamLineEnd() const;
    void WriteDiskFile(const std::string& fileName, std::string_view lineEnd) const;
    std::string CutComments(std::string line) const;
    std::string WrittenKeyLine(const TLineBloqueFile& key) const;
    StoredSection* FindSection(const std::string& name);
    const StoredSection* FindSection(const std::string& name) const;
    StoredSection& SectionForWrite(const std::string& name);
    static void SetKeyLine(StoredSection& section, const std::string& ident, const std::string& value);

    std::string FFileName;
    std::vector<StoredSection> FSections;
    std::string FEndSection = "END";
    std::string FEndFile = "ENDFILE";
    bool FUpdateOnDestroy = false;
    bool FCompression = false;
    std::weak_ptr<TFileProvider> FFileProvider;
    TBloqueFileMode FMode = TBloqueFileMode::bfmMem;
    TStrings FCommentStartString{"!", "//"};
    std::string FFormatFloat;
};

// Escapes a text as one line: characters below 32 and the apostrophe as "#" + decimal code,
// runs of other characters between apostrophes (a'b gives 'a'#39'b').
std::string StrEncode(const std::string& text);
// The reverse; a malformed text raises EBloqueFileException "Error in StrDecode : " + text.
std::string StrDecode(const std::string& text);

} // namespace ardela::foundation
