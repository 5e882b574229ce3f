// A hostile reference register (categories, items, processings and links as the transfer files
// of the reference base carry them) refreshed into a member base: the only failure allowed is an
// error of the system's own, and afterwards every link of the member register names an item and
// a processing that exist.
#include "data/audit/piste_audit.h"
#include "data/connection/qd_connection.h"
#include "data/model/model_ardela.h"
#include "data/registration.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/messages/interaction.h"
#include "members/rgpd/registre_rgpd.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/table_transfer.h"
#include "testing/foundation/temp_folder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace {

using ardela::data::TQDConnection;

// Turns each input into four JSON table files, imports them into a reference base and refreshes a
// member base's register from it. Both bases live in a Setting built once and kept between inputs,
// while the member register is emptied before each import. If the import and both refreshes
// succeed, each link row is checked against the IDs of the stored items and processings. An error
// of the foundation's type ends the input quietly before that check.
class SilentInteraction : public ardela::foundation::HeadlessInteraction {
public:
    void ShowMessage(const std::string&) override {}
};

// The order matters: the first byte of an input line is reduced to an index here, and the same
// index names the file written for the import.
constexpr std::array<const char*, 4> kTables{"RGPDCategorieDonnee", "RGPDDonneeBP", "RGPDTraitementBP",
                                             "RGPDTraitementDonnee"};

struct Setting {
    // Order counts: the model is set before Connect, and the member base has its tables before the
    // audit trail is built on it.
    Setting()
    {
        ardela::data::RegisterDataLayer();
        ardela::foundation::InstallInteraction(&interaction);
        bp = TQDConnection::CreateLocal((folder.path() / "bp.s3db").string());
        bp->Model = ardela::session::CreateModelBaseParametrage("bp");
        bp->Connect();
        base = std::make_unique<ardela::data::TSQLRestLocal>((folder.path() / "m.s3db").string(),
                                                             ardela::data::CreateModelArdela("m"));
        base->CreateMissingTables();
        piste = std::make_unique<ardela::data::TPisteAudit>(*base, signer, "fuzz", 2026);
    }
    ardela::testing::TempFolder folder;
    // Its address is handed to InstallInteraction, so it has to stay in place; the static Setting
    // keeps it there until the program exits.
    SilentInteraction interaction;
    std::unique_ptr<TQDConnection> bp;
    std::unique_ptr<ardela::data::TSQLRestLocal> base;
    ardela::data::THmacSignatureService signer{"clé de fuzz"};
    // Built from the base and the signer, so it is declared after both and destroyed before them.
    std::unique_ptr<ardela::data::TPisteAudit> piste;
};

} // namespace

// Each line: a digit choosing the table, then one JSON row of it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setting setting;
    std::array<std::string, kTables.size()> files;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start < input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string::npos) {
            end = input.size();
        }
        if (end > start) {
            // Any byte selects a table, digit or not: '0' is 48 and gives 0, '3' gives 3, '4'
            // wraps to 0. The cast to unsigned char keeps bytes above 127 from becoming huge
            // indexes.
            const auto table =
                static_cast<std::size_t>(static_cast<unsigned char>(input[start])) % kTables.size();
            files[table] += input.substr(start + 1, end - start - 1) + "\n";
        }
        // Steps over the newline. For a last line without one, start becomes size + 1 and the loop
        // ends.
        start = end + 1;
    }
    // Files without rows are written as well, so the text of an earlier input is not imported
    // again.
    for (std::size_t i = 0; i < kTables.size(); ++i) {
        setting.folder.Write(std::string("in/") + kTables[i] + ".json", files[i]);
    }
    for (const char* table :
         {"RGPDCategorieDonnee", "RGPDDonnee", "RGPDTraitement", "RGPDTraitementDonnee"}) {
        setting.base->Execute(std::string("DELETE FROM ") + table);
    }
    try {
        ardela::session::ImportTablesDepuisRepertoire(*setting.bp, (setting.folder.path() / "in").string(),
                                                      false);
        ardela::members::MiseAJourRegistreDepuisBP(*setting.base, *setting.bp->RestClient(), *setting.piste,
                                                   1);
        // The second refresh meets the register the first one filled, so the link check also
        // covers updating existing rows.
        ardela::members::MiseAJourRegistreDepuisBP(*setting.base, *setting.bp->RestClient(), *setting.piste,
                                                   1);
    } catch (const ardela::foundation::Error&) {
        return 0;
    }
    std::set<ardela::data::TID> items;
    for (const auto& item : setting.base->RetrieveRows<ardela::data::TSQLRGPDDonnee>("", {})) {
        items.insert(item.ID);
    }
    std::set<ardela::data::TID> processings;
    for (const auto& processing : setting.base->RetrieveRows<ardela::data::TSQLRGPDTraitement>("", {})) {
        processings.insert(processing.ID);
    }
    // With items {1, 2} and processings {5}, a link 2-5 passes while 3-5 traps.
    for (const auto& link : setting.base->RetrieveRows<ardela::data::TSQLRGPDTraitementDonnee>("", {})) {
        if (!items.contains(link.IdRGPDDonnee) || !processings.contains(link.IdRGPDTraitement)) {
            __builtin_trap();
        }
    }
    return 0;
}
