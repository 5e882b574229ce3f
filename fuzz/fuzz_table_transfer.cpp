// Hostile transfer files (JSON lines or CSV) imported into a table of every column kind: the
// only failure allowed is an error of the system's own, an import that fails leaves the table's
// rows as they were, and a table that imports exports to a file that imports and exports again
// to the same bytes.
#include "data/connection/qd_connection.h"
#include "data/orm/sql_model.h"
#include "data/orm/sql_record.h"
#include "data/registration.h"
#include "foundation/core/money.h"
#include "foundation/descriptors/property_traits.h"
#include "foundation/messages/interaction.h"
#include "session/reference/table_transfer.h"
#include "testing/foundation/temp_folder.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace ardela::fuzz {

// A table with a column of each kind, without stamps, so that an export depends on the rows alone.
class TSQLLigne : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLLigne, data::TSQLRecord)

public:
    std::string Libelle;
    std::int64_t Nombre = 0;
    double Taux = 0;
    foundation::Money Montant;
    foundation::TDateTime Jour;
    bool Pointee = false;
    foundation::TNullableInteger Piece;
    foundation::TNullableUTF8Text Note;
    foundation::TSQLRawBlob Scan;
    nlohmann::json Data;
};

ARDELA_DEFINE_PERSISTENT(TSQLLigne)
{
    c.Add("Libelle", &TSQLLigne::Libelle);
    c.Add("Nombre", &TSQLLigne::Nombre);
    c.Add("Taux", &TSQLLigne::Taux);
    c.Add("Montant", &TSQLLigne::Montant);
    c.Add("Jour", &TSQLLigne::Jour);
    c.Add("Pointee", &TSQLLigne::Pointee);
    c.Add("Piece", &TSQLLigne::Piece);
    c.Add("Note", &TSQLLigne::Note);
    c.Add("Scan", &TSQLLigne::Scan);
    c.Add("Data", &TSQLLigne::Data);
}

} // namespace ardela::fuzz

namespace {

using ardela::data::TQDConnection;

// Messages of the per-line CSV errors are not the subject here.
class SilentInteraction : public ardela::foundation::HeadlessInteraction {
public:
    void ShowMessage(const std::string&) override {}
};

struct Setting {
    Setting()
    {
        ardela::data::RegisterDataLayer();
        connection = TQDConnection::CreateLocal((folder.path() / "base.s3db").string());
        connection->Model = std::make_shared<const ardela::data::TSQLModel>(
            std::vector<const ardela::foundation::ClassDescriptor*>{&ardela::fuzz::TSQLLigne::StaticClass()},
            "BP");
        connection->Connect();
        ardela::foundation::InstallInteraction(&interaction);
    }
    ardela::testing::TempFolder folder;
    SilentInteraction interaction;
    std::unique_ptr<TQDConnection> connection;
};

std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Export(Setting& setting, const std::string& name)
{
    const auto file = setting.folder.path() / name;
    ardela::session::ExportTableJSON(*setting.connection->RestClient(), "Ligne", file.string());
    return Read(file);
}

} // namespace

// The first byte chooses the reader and ForceID.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setting setting;
    if (size == 0) {
        return 0;
    }
    const bool csv = (data[0] & 1) != 0;
    const bool forceID = (data[0] & 2) != 0;
    const auto file = setting.folder.path() / (csv ? "in/Ligne.csv" : "in/Ligne.json");
    setting.folder.Write(csv ? "in/Ligne.csv" : "in/Ligne.json",
                         std::string(reinterpret_cast<const char*>(data) + 1, size - 1));

    const std::string before = Export(setting, "before.json");
    try {
        ardela::session::ImportTableFichier(*setting.connection, file.string(), true, forceID, nullptr);
    } catch (const ardela::foundation::Error&) {
        if (Export(setting, "after.json") != before) {
            __builtin_trap();
        }
        return 0;
    }
    if (csv) {
        // CSV rows add up; the next input starts from an empty table.
        setting.connection->ExecSQL("DELETE FROM Ligne", {});
        return 0;
    }
    const std::string exported = Export(setting, "Ligne.json");
    ardela::session::ImportTableFichier(*setting.connection, (setting.folder.path() / "Ligne.json").string(),
                                        true, true, nullptr);
    if (Export(setting, "again.json") != exported) {
        __builtin_trap();
    }
    return 0;
}
