#pragma once

#include "data/orm/record_ardela.h"
#include "data/orm/sql_rest.h"
#include "data/sql/sql_like.h"
#include "foundation/core/enum_info.h"
#include "foundation/descriptors/property_traits.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace ardela::data {

// What a stored file holds; in look-ups the two unknown formats mean "any format".
enum class TVFormat : std::uint8_t {
    tvInconnu0,
    tvInconnu1,
    tvdxSpreadSheetCommun,
    tvdxSpreadSheetPerso,
    tvRichEdit,
    tvBloqueFile,
    tvFiltreGrille,
    tvListeDeroulante
};
constexpr TVFormat LastMember(TVFormat)
{
    return TVFormat::tvListeDeroulante;
}
ARDELA_ENUM_INFO(TVFormat, "tvInconnu0", "tvInconnu1", "tvdxSpreadSheetCommun", "tvdxSpreadSheetPerso",
                 "tvRichEdit", "tvBloqueFile", "tvFiltreGrille", "tvListeDeroulante")

// A small file kept inside a base: its path-like name, its bytes, its format and its size.
// Names are compared without regard to ASCII case; "%" and "_" in a name are plain characters.
class TSQLFichierTexte : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLFichierTexte, TSQLArDeLaRecord)

public:
    std::string nomfichier;
    foundation::TSQLRawBlob memo;
    TVFormat vformat = TVFormat::tvInconnu0;
    std::int64_t size = 0;

    // The content's bytes; none when the row does not exist.
    static std::optional<std::string> GetFileContent(TSQLRest& rest, TID id);
    static std::optional<std::string> GetFileContent(TSQLRest& rest, const std::string& fileName,
                                                     TVFormat format);
    static std::optional<std::string> GetFileContent(TSQLRest& rest, const std::string& fileName);
    // Stores the content (a stream from its position to its end) under exactly that name;
    // answers the row's ID.
    static TID AddOrUpdateFileContent(TSQLRest& rest, const std::string& nomFichier, std::istream& content,
                                      TVFormat format);
    static TID AddOrUpdateFileContent(TSQLRest& rest, const std::string& nomFichier,
                                      const std::string& content, TVFormat format);
    // Replaces content and format of an existing row; nothing when there is none.
    static void UpdateFileContent(TSQLRest& rest, TID id, std::istream& content, TVFormat format);
    static void UpdateFileContent(TSQLRest& rest, const std::string& fileName, std::istream& content,
                                  TVFormat format);
    static std::string GetTexte(TSQLRest& rest, TID id);
    static std::string GetTexte(TSQLRest& rest, const std::string& fileName);
    static TID SetTexte(TSQLRest& rest, const std::string& fileName, const std::string& value);
    // Loads a disk file into row `id` (a new row when 0 or missing) under dir + its file name.
    static TID LoadFromDD(TSQLRest& rest, TID id, const std::string& fileName, const std::string& dir);
    static TID LoadFromDD(TSQLRest& rest, const std::string& fileName, const std::string& dir);
    // Deletes every file whose name begins with dirName.
    static void RemoveDir(TSQLRest& rest, const std::string& dirName);
    static void RemoveFile(TSQLRest& rest, const std::string& fileName);
    // True for a file of more than 10 bytes; its size in kilobytes then goes to tailleKo.
    static bool FileExists(TSQLRest& rest, const std::string& fileName, double& tailleKo);

    // The ID of the first file of that name (and format above tvInconnu1), 0 when none.
    static TID FindFile(TSQLRest& rest, const std::string& fileName, TVFormat format = TVFormat::tvInconnu0);

    // Reads the disk file into the row's size and content and stores it; answers the ID.
    TID _LoadFromDD(TSQLRest& rest, const std::string& fileNameDisk);
};

// The where-clause of a name compared through LIKE with one escaped bound pattern.
inline constexpr const char* kNomFichierLike = "NomFichier LIKE ? ESCAPE '\\'";

// Deletes, in one batch, the rows of the table that the where-clause selects.
void DeleteRows(TSQLRest& rest, const ClassDescriptor& table, const std::string& where,
                const std::vector<foundation::Value>& values);

} // namespace ardela::data
