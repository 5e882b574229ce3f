/*
 * Serves a tree of files from one table, a row per file, with the full path in nomfichier and the
 * bytes in memo. A folder exists while some path begins with it; an empty one is kept by a marker
 * row whose path ends with the delimiter. Names are expanded to full paths, then SelectFichier
 * finds one row and SelectFichiers a whole subtree, which List filters for the listings.
 * FileFromStream, CreateFile and CreateDir write through Store. The connection must be open before
 * any of these reads or writes.
 */
#include "data/connection/qd_file_provider.h"

#include "data/connection/qd_connection.h"
#include "data/errors/qd_exceptions.h"
#include "data/orm/sql_batch.h"
#include "foundation/format/format.h"
#include "foundation/messages/checked_cast.h"
#include "foundation/text/text_case.h"

#include <algorithm>
#include <istream>
#include <iterator>
#include <set>

namespace ardela::data {

using foundation::EQDFileProvider;
using foundation::TStrings;
using foundation::Value;

namespace {

constexpr const char* kExactName = "lower(NomFichier)=lower(?)";

// A write refused by the store is reported with the file's name.
template <typename Write>
void Written(const std::string& name, Write&& write)
{
    try {
        write();
    } catch (const EQDConnection& error) {
        throw EQDFileProvider(foundation::Format("Erreur lors de l'enregistrement du fichier \"%s\" (%s)",
                                                 {Value(name), Value(std::string(error.what()))}),
                              error.code());
    }
}

// The cast is unchecked. It holds because SetTableName accepts only classes that descend from
// TSQLFichierTexte.
TSQLFichierTexte& AsFichier(TSQLRecord& record)
{
    return static_cast<TSQLFichierTexte&>(record);
}

} // namespace

// The base is given an empty name because the check in SetTableName needs connection_, which is
// set only after the base is built.
TQDFileProvider::TQDFileProvider(TQDConnection& AConnection, const std::string& ATableName)
    : TDBFileProvider(AConnection, {}), connection_(AConnection), sqlRecord_(&TSQLFichierTexte::StaticClass())
{
    SetTableName(ATableName);
}

TSQLRest& TQDFileProvider::RestClient() const
{
    TSQLRest* rest = connection_.RestClient();
    if (rest == nullptr) {
        throw EQDFileProvider("La connexion à la base n'est pas ouverte");
    }
    return *rest;
}

// The checks come before the assignments, so a refused table leaves the provider on the former
// one. An empty name skips them and keeps the current record class.
void TQDFileProvider::SetTableName(const std::string& Value)
{
    if (!Value.empty()) {
        const TSQLModel* model = connection_.Model.get();
        const int index = model != nullptr ? model->GetTableIndex(Value) : -1;
        if (index < 0 || !model->Props(static_cast<std::size_t>(index))
                              .Table()
                              .InheritsFrom(TSQLFichierTexte::StaticClass())) {
            throw EQDFileProvider(
                foundation::Format("La table %s n'est pas valide", {foundation::Value(Value)}));
        }
        sqlRecord_ = &model->Props(static_cast<std::size_t>(index)).Table();
    }
    TDBFileProvider::SetTableName(Value);
}

// Reduces a path to its plain form: "/a/./b//../c/" leaves the parts a and c and returns "/a/c/".
// A ".." with no part left to remove is refused at once, so "/../a" throws.
std::string TQDFileProvider::ValideFileName(const std::string& FileName)
{
    std::string name = TDBFileProvider::ValideFileName(FileName);
    std::replace(name.begin(), name.end(), '\\', '/');
    const bool leading = IsPathDelimiter(name, 0);
    const bool trailing = !isFilePath(name);
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        const std::string part = name.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) {
                throw EQDFileProvider(
                    foundation::Format("Le chemin \"%s\" sort de la racine", {foundation::Value(FileName)}));
            }
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string clean = leading ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        clean += (i == 0 ? "" : "/") + parts[i];
    }
    // The test on `parts` keeps the root from gaining a second delimiter: "/" stays "/".
    return trailing && !parts.empty() ? clean + "/" : clean;
}

// The folder handed to the base always starts with the delimiter: "docs/" becomes "/docs/", and an
// empty value means the root.
void TQDFileProvider::SetCurrentDir(const std::string& Value)
{
    if (Value.empty()) {
        TDBFileProvider::SetCurrentDir(PathDelim());
        return;
    }
    const std::string clean = ValideFileName(Value);
    TDBFileProvider::SetCurrentDir(IsPathDelimiter(clean, 0) ? clean : PathDelim() + clean);
}

// A path without a row still gives a record, a blank one, which callers recognise by ID 0. memo
// comes from a second read, so it can be relied on only with WithContent.
std::unique_ptr<TSQLFichierTexte> TQDFileProvider::SelectFichier(const std::string& Path, bool WithContent)
{
    auto& rest = RestClient();
    auto record = foundation::CheckedOwnerCast<TSQLFichierTexte>(TSQLRecord::CreateOf(SQLRecord()));
    if (rest.Retrieve(kExactName, {Value(Path)}, *record) && WithContent) {
        record->memo = rest.RetrieveBlob(SQLRecord(), record->ID, "memo");
    }
    return record;
}

std::vector<std::unique_ptr<TSQLRecord>> TQDFileProvider::SelectFichiers(const std::string& Prefix)
{
    // EscapeLikePattern makes % and _ in a folder's name match only themselves; the % added after
    // it takes in the whole subtree.
    auto rows = RestClient().RetrieveList(SQLRecord(), kNomFichierLike,
                                          {Value(EscapeLikePattern(Prefix) + "%")}, "nomfichier");
    // Sorted again by character codes, so the order does not depend on the base's collation.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return AsFichier(*a).nomfichier < AsFichier(*b).nomfichier;
    });
    return rows;
}

// An empty string from `nameOf` drops the row. The set removes duplicates, which GetDirectory
// needs: ten files in one folder must give its name once.
TStrings TQDFileProvider::List(const std::function<std::string(const std::string&)>& nameOf)
{
    std::set<std::string> names;
    for (const auto& row : SelectFichiers(CurrentDir())) {
        std::string name = nameOf(AsFichier(*row).nomfichier);
        if (!name.empty()) {
            names.insert(std::move(name));
        }
    }
    return {names.begin(), names.end()};
}

TStrings TQDFileProvider::GetDirectory(bool, const std::string&)
{
    return List([&](const std::string& path) {
        const std::string below = RemoveCurrentDir(path);
        const std::size_t delimiter = FirstPathDelimiter(below);
        return delimiter == std::string::npos ? std::string() : below.substr(0, delimiter);
    });
}

// A marker row such as "/docs/" has the current folder as its path but an empty file name, so List
// drops it.
TStrings TQDFileProvider::GetFiles(bool, const std::string&)
{
    return List([&](const std::string& path) {
        return foundation::SameText(ExtractFilePath(path), CurrentDir()) ? ExtractFileName(path)
                                                                         : std::string();
    });
}

// Every folder level below the current folder, each with its final delimiter.
TStrings TQDFileProvider::GetDirectoryTree()
{
    std::set<std::string> folders;
    for (const std::string& path : GetFileTreeWithMarkers()) {
        // Each delimiter closes one level: "a/b/c.txt" gives "a/" and then "a/b/". Marker rows are
        // read too, so that empty folders appear.
        for (std::size_t delimiter = FirstPathDelimiter(path); delimiter != std::string::npos;
             delimiter = path.find(PathDelim(), delimiter + 1)) {
            folders.insert(path.substr(0, delimiter + 1));
        }
    }
    return {folders.begin(), folders.end()};
}

TStrings TQDFileProvider::GetFileTree()
{
    return List(
        [&](const std::string& path) { return isFilePath(path) ? RemoveCurrentDir(path) : std::string(); });
}

TStrings TQDFileProvider::GetFileTreeWithMarkers()
{
    return List([&](const std::string& path) { return RemoveCurrentDir(path); });
}

bool TQDFileProvider::FileToStream(const std::string& Filename, std::ostream& Stream)
{
    const auto record = SelectFichier(ExpandFileName(Filename), true);
    if (record->ID == 0) {
        return false;
    }
    Stream.write(reinterpret_cast<const char*>(record->memo.data()),
                 static_cast<std::streamsize>(record->memo.size()));
    return true;
}

// Identical bytes are not written again. For an existing row only memo is updated, so the name
// keeps its stored case. Absent content counts as empty, so CreateFile on an existing file empties
// it.
void TQDFileProvider::Store(const std::string& Filename, const std::optional<std::string>& content)
{
    const std::string name = ExpandFileName(Filename);
    auto record = SelectFichier(name, true);
    const foundation::Bytes bytes = ToBytes(content.value_or(std::string()));
    if (record->ID != 0 && record->memo == bytes) {
        return;
    }
    Written(name, [&] {
        if (record->ID == 0) {
            record->nomfichier = name;
            record->memo = bytes;
            record->vformat = TVFormat::tvInconnu0;
            RestClient().Add(*record);
        } else {
            RestClient().UpdateBlob(SQLRecord(), record->ID, "memo", bytes);
        }
    });
}

void TQDFileProvider::FileFromStream(const std::string& Filename, std::istream& Stream)
{
    // seekg fails on a stream in a failed state, hence clear first; the content is then read from
    // the start, wherever the caller had stopped.
    Stream.clear();
    Stream.seekg(0);
    Store(Filename, std::string(std::istreambuf_iterator<char>(Stream), {}));
}

void TQDFileProvider::CreateFile(const std::string& Filename)
{
    Store(Filename, std::nullopt);
}

bool TQDFileProvider::CreateDir(const std::string& Path)
{
    Store(ExpandDirectory(Path), std::nullopt);
    return true;
}

bool TQDFileProvider::FileExists(const std::string& FileName)
{
    return SelectFichier(ExpandFileName(FileName), false)->ID != 0;
}

// The root always exists; another folder while a row lies below it.
bool TQDFileProvider::DirectoryExists(const std::string& Directory)
{
    const std::string folder = ExpandDirectory(Directory);
    if (folder == PathDelim()) {
        return true;
    }
    // The % also matches nothing at all, so the marker "/docs/" alone is enough for the folder to
    // exist.
    auto record = TSQLRecord::CreateOf(SQLRecord());
    return RestClient().Retrieve(kNomFichierLike, {Value(EscapeLikePattern(folder) + "%")}, *record);
}

bool TQDFileProvider::DeleteFile(const std::string& Filename)
{
    if (!FileExists(Filename)) {
        return false;
    }
    const std::string name = ExpandFileName(Filename);
    const bool deleted = RestClient().Delete(SQLRecord(), SelectFichier(name, false)->ID);
    // A folder exists only through its rows, so deleting its last file would make it vanish. The
    // test must follow the deletion; a marker then keeps the folder.
    const std::string folder = ExtractFilePath(name);
    if (!DirectoryExists(folder)) {
        CreateDir(folder);
    }
    return deleted;
}

// Without `deltree` only an empty folder gets through, and the deletion removes its marker; with
// it the whole subtree goes.
bool TQDFileProvider::RemoveDir(const std::string& Dirname, bool deltree)
{
    if (!DirectoryExists(Dirname) || (!deltree && !DirectoryIsEmpty(Dirname))) {
        return false;
    }
    DeleteRows(RestClient(), SQLRecord(), kNomFichierLike,
               {Value(EscapeLikePattern(ExpandDirectory(Dirname)) + "%")});
    return true;
}

// Changes the record in memory only; the caller writes it. Null means the source is missing or the
// destination taken and, as case is ignored, "A.txt" counts as taken by "a.txt".
std::unique_ptr<TSQLFichierTexte> TQDFileProvider::RowToPlace(const std::string& SourceFile,
                                                              const std::string& DestFile, bool WithContent)
{
    if (!FileExists(SourceFile) || FileExists(DestFile)) {
        return nullptr;
    }
    auto record = SelectFichier(ExpandFileName(SourceFile), WithContent);
    record->nomfichier = ExpandFileName(DestFile);
    return record;
}

bool TQDFileProvider::RenameFile(const std::string& OldName, const std::string& NewName)
{
    auto record = RowToPlace(OldName, NewName, false);
    if (record) {
        // Only the name is sent, because the record was read without its content.
        Written(record->nomfichier, [&] { RestClient().Update(*record, {"nomfichier"}); });
    }
    return record != nullptr;
}

bool TQDFileProvider::CopyFile(const std::string& SourceFile, const std::string& DestFile)
{
    auto record = RowToPlace(SourceFile, DestFile, true);
    if (record) {
        // ID 0 makes the record a new one, so Add creates a second row holding the same content.
        record->ID = 0;
        Written(record->nomfichier, [&] { RestClient().Add(*record); });
    }
    return record != nullptr;
}

bool TQDFileProvider::RenameFolder(const std::string& OldName, const std::string& NewName)
{
    const std::string from = ExpandDirectory(OldName);
    const std::string to = ExpandDirectory(NewName);
    if (from == PathDelim() || !DirectoryExists(from) || DirectoryExists(to) ||
        FileExists(ExcludeTrailingPathDelimiter(to))) {
        return false;
    }
    TSQLBatch batch(RestClient(), SQLRecord());
    for (auto& row : SelectFichiers(from)) {
        auto& fichier = AsFichier(*row);
        // The old prefix is cut by its length: moving "/docs/" to "/old/", "/docs/a.txt" loses 6
        // characters and becomes "/old/a.txt".
        fichier.nomfichier = to + fichier.nomfichier.substr(from.size());
        batch.Update(fichier, {"nomfichier"});
    }
    Written(to, [&] { RestClient().BatchSend(batch); });
    return true;
}

} // namespace ardela::data
