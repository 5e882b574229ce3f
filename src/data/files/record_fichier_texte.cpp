/*
 * Keeps small files as rows of a table, their bytes in the memo column, which is read and replaced
 * through the blob calls. Most functions that take a name resolve it to an ID with FindFile and
 * pass on to their ID counterpart, so an unknown name travels as 0 and RetrieveRow reports it
 * missing without asking the base. AddOrUpdateFileContent looks up its exact name itself. Loads
 * from disk end in _LoadFromDD, removals in DeleteRows.
 */
#include "data/files/record_fichier_texte.h"

#include "data/orm/sql_batch.h"
#include "foundation/files/file_errors.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace ardela::data {

using foundation::Value;

ARDELA_DEFINE_PERSISTENT(TSQLFichierTexte)
{
    c.Add("nomfichier", &TSQLFichierTexte::nomfichier);
    c.Add("memo", &TSQLFichierTexte::memo);
    c.Add("vformat", &TSQLFichierTexte::vformat);
    c.Add("size", &TSQLFichierTexte::size);
}

void DeleteRows(TSQLRest& rest, const ClassDescriptor& table, const std::string& where,
                const std::vector<Value>& values)
{
    // Only the IDs are requested, and when nothing matches no batch is built or sent.
    const auto rows = rest.RetrieveList(table, where, values, "ID");
    if (rows.empty()) {
        return;
    }
    TSQLBatch batch(rest, table);
    for (const auto& row : rows) {
        batch.Delete(row->ID);
    }
    rest.BatchSend(batch);
}

namespace {

std::string ReadRest(std::istream& content)
{
    // Iterating over the stream buffer skips no whitespace, so binary content comes through whole.
    return std::string(std::istreambuf_iterator<char>(content), {});
}

std::string ReadDiskFile(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    // On some systems a directory opens as a stream without an error, so the stream's state alone
    // does not rule one out.
    if (!in || std::filesystem::is_directory(fileName)) {
        foundation::RaiseOpenError(fileName, std::filesystem::is_directory(fileName)
                                                 ? std::make_error_code(std::errc::is_a_directory)
                                                 : foundation::LastSystemError());
    }
    return ReadRest(in);
}

// Reads the row of the ID; false when there is none.
bool RetrieveRow(TSQLRest& rest, TID id, TSQLFichierTexte& record)
{
    return id != 0 && rest.Retrieve(id, record);
}

} // namespace

TID TSQLFichierTexte::FindFile(TSQLRest& rest, const std::string& fileName, TVFormat format)
{
    TSQLFichierTexte record;
    // The two unknown formats come first in the enum: tvInconnu1 searches on the name alone, while
    // tvRichEdit binds a second value, 4, for VFormat.
    const bool anyFormat = format <= TVFormat::tvInconnu1;
    std::vector<Value> values{Value(EscapeLikePattern(fileName))};
    if (!anyFormat) {
        values.emplace_back(static_cast<std::int64_t>(format));
    }
    const std::string where =
        anyFormat ? kNomFichierLike : std::string("(") + kNomFichierLike + ") AND (VFormat=?)";
    return rest.Retrieve(where, values, record) ? record.ID : 0;
}

std::optional<std::string> TSQLFichierTexte::GetFileContent(TSQLRest& rest, TID id)
{
    TSQLFichierTexte record;
    if (!RetrieveRow(rest, id, record)) {
        return std::nullopt;
    }
    return FromBytes(rest.RetrieveBlob(StaticClass(), id, "memo"));
}

std::optional<std::string> TSQLFichierTexte::GetFileContent(TSQLRest& rest, const std::string& fileName,
                                                            TVFormat format)
{
    return GetFileContent(rest, FindFile(rest, fileName, format));
}

std::optional<std::string> TSQLFichierTexte::GetFileContent(TSQLRest& rest, const std::string& fileName)
{
    return GetFileContent(rest, FindFile(rest, fileName));
}

TID TSQLFichierTexte::AddOrUpdateFileContent(TSQLRest& rest, const std::string& nomFichier,
                                             const std::string& content, TVFormat format)
{
    TSQLFichierTexte record;
    // The result is not tested: an ID still at 0 after the look-up means no such row and selects
    // the insert.
    rest.Retrieve("NomFichier=?", {Value(nomFichier)}, record);
    record.nomfichier = nomFichier;
    record.vformat = format;
    record.memo = ToBytes(content);
    if (record.ID == 0) {
        return rest.Add(record);
    }
    rest.Update(record);
    rest.UpdateBlob(StaticClass(), record.ID, "memo", record.memo);
    return record.ID;
}

TID TSQLFichierTexte::AddOrUpdateFileContent(TSQLRest& rest, const std::string& nomFichier,
                                             std::istream& content, TVFormat format)
{
    return AddOrUpdateFileContent(rest, nomFichier, ReadRest(content), format);
}

void TSQLFichierTexte::UpdateFileContent(TSQLRest& rest, TID id, std::istream& content, TVFormat format)
{
    TSQLFichierTexte record;
    // A missing row returns before the stream is read, so its position does not move.
    if (!RetrieveRow(rest, id, record)) {
        return;
    }
    record.vformat = format;
    // Naming the column limits this write to the format; the bytes follow in their own call.
    rest.Update(record, {"vformat"});
    rest.UpdateBlob(StaticClass(), id, "memo", ToBytes(ReadRest(content)));
}

void TSQLFichierTexte::UpdateFileContent(TSQLRest& rest, const std::string& fileName, std::istream& content,
                                         TVFormat format)
{
    UpdateFileContent(rest, FindFile(rest, fileName, format), content, format);
}

std::string TSQLFichierTexte::GetTexte(TSQLRest& rest, TID id)
{
    // A missing row and an empty file both give an empty text; GetFileContent tells them apart.
    return GetFileContent(rest, id).value_or(std::string());
}

std::string TSQLFichierTexte::GetTexte(TSQLRest& rest, const std::string& fileName)
{
    return GetTexte(rest, FindFile(rest, fileName));
}

TID TSQLFichierTexte::SetTexte(TSQLRest& rest, const std::string& fileName, const std::string& value)
{
    // Storing a text also sets the format of an existing row back to tvInconnu0.
    return AddOrUpdateFileContent(rest, fileName, value, TVFormat::tvInconnu0);
}

TID TSQLFichierTexte::_LoadFromDD(TSQLRest& rest, const std::string& fileNameDisk)
{
    // The file is read before any member changes, so a failed open leaves the record as it was.
    const std::string bytes = ReadDiskFile(fileNameDisk);
    size = static_cast<std::int64_t>(bytes.size());
    memo = ToBytes(bytes);
    if (ID == 0) {
        return rest.Add(*this);
    }
    rest.Update(*this);
    // the table of the row's own class: derived file tables keep their content too
    rest.UpdateBlob(ClassType(), ID, "memo", memo);
    return ID;
}

TID TSQLFichierTexte::LoadFromDD(TSQLRest& rest, TID id, const std::string& fileName, const std::string& dir)
{
    TSQLFichierTexte record;
    if (!RetrieveRow(rest, id, record)) {
        // With the ID at 0 _LoadFromDD inserts a row; a row that was found is updated and keeps
        // its format.
        record.ID = 0;
    }
    // The two parts are joined without a separator, so dir must end with its own: "/docs/" and
    // "/tmp/a.txt" give "/docs/a.txt".
    record.nomfichier = dir + std::filesystem::path(fileName).filename().string();
    return record._LoadFromDD(rest, fileName);
}

TID TSQLFichierTexte::LoadFromDD(TSQLRest& rest, const std::string& fileName, const std::string& dir)
{
    return LoadFromDD(rest, FindFile(rest, dir + std::filesystem::path(fileName).filename().string()),
                      fileName, dir);
}

void TSQLFichierTexte::RemoveDir(TSQLRest& rest, const std::string& dirName)
{
    // The "%" is added after the escaping so that it stays a wildcard. The match is a plain
    // prefix: "/doc" also takes "/docs/a.txt", and a final "/" keeps the removal inside one
    // directory.
    DeleteRows(rest, StaticClass(), kNomFichierLike, {Value(EscapeLikePattern(dirName) + "%")});
}

void TSQLFichierTexte::RemoveFile(TSQLRest& rest, const std::string& fileName)
{
    DeleteRows(rest, StaticClass(), kNomFichierLike, {Value(EscapeLikePattern(fileName))});
}

bool TSQLFichierTexte::FileExists(TSQLRest& rest, const std::string& fileName, double& tailleKo)
{
    const auto content = GetFileContent(rest, FindFile(rest, fileName));
    // A file of exactly 10 bytes counts as absent, and tailleKo is then left untouched; 2048 bytes
    // give 2.0.
    if (!content || content->size() <= 10) {
        return false;
    }
    tailleKo = static_cast<double>(content->size()) / 1024.0;
    return true;
}

} // namespace ardela::data
