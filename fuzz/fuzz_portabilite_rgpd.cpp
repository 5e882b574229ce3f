// Hostile personal-data portability files: a file is imported whole or refused with the system's
// error, and a refused one leaves the base as it was, its audit trail included; what an accepted
// one added reads back as a portability file again.
#include "data/connection/qd_connection.h"
#include "data/model/model_ardela.h"
#include "data/model/records_config.h"
#include "data/signatures/signature_service.h"
#include "members/fiches/table_personne.h"
#include "members/rgpd/import_rgpd.h"
#include "testing/foundation/temp_folder.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace ardela;

// Feeds arbitrary bytes to the portability import against one local base, created on the first
// input and shared by the later ones. Before each import the harness notes the row total of four
// tables and the highest person ID. A refusal through EImportRGPD must leave that total unchanged.
// After an accepted import, the persons with a higher ID are exported and must parse as JSON.
// Another exception type is not caught here, so it ends the run as a failure.
struct Base {
    // Declared before the connection, hence destroyed after it: the database file's folder
    // outlives the connection using it.
    testing::TempFolder folder;
    std::unique_ptr<data::TQDConnection> connection;
    data::THmacSignatureService signer{"cle du fuzz"};

    Base()
    {
        connection = data::TQDConnection::CreateLocal((folder.path() / "membres.s3db").string());
        connection->Model = std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela("membres"));
        connection->Connect();
        for (const char* cle : {"Base.Version", "Base.Titre", "Base.SUID", "NF203.CategorieProduit",
                                "NF203.NumeroCertificat"}) {
            data::TSQLConfig::SetValeur(Rest(), signer, cle, 0, 0, "", "", foundation::Value("x"));
        }
    }
    data::TSQLRest& Rest() { return *connection->RestClient(); }
    // Sums the rows of four tables, PisteAudit among them, so an audit line left behind by a
    // refused import changes the total too.
    std::int64_t Lignes()
    {
        std::int64_t total = 0;
        for (const char* table : {"Personne", "Famille", "PisteAudit", "Saisie"}) {
            total += Rest().OneFieldValue(std::string("SELECT count(*) FROM ") + table)->ToInt64Or(0);
        }
        return total;
    }
};

Base& LaBase()
{
    static Base base;
    return base;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& base = LaBase();
    const members::TContexteRGPD contexte{.SQLRest = base.Rest(),
                                          .Signer = base.signer,
                                          .SQLRestBaseParamServeur = nullptr,
                                          .aSecteur = 1,
                                          .aExercice = 2024,
                                          .aUtilisateur = "fuzz",
                                          .aSUIDUtilisateur = "F",
                                          .TypeBase = 0,
                                          .Maintenant = [] { return foundation::Now(); }};
    const auto avant = base.Lignes();
    // coalesce gives 0 on an empty table, so the later "ID>?" then selects every person. With a
    // highest ID of 7, reading starts at the first ID above 7.
    const auto dernier = base.Rest().OneFieldValue("SELECT coalesce(max(ID),0) FROM Personne")->ToInt64Or(0);
    try {
        (void)members::ImporteTexteRGPDPortabilite(
            contexte, std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const members::EImportRGPD&) {
        if (base.Lignes() != avant) {
            __builtin_trap();
        }
        return 0;
    }
    // the new persons read back as exchange rows
    for (const auto& ligne :
         base.Rest().RetrieveList(data::TSQLPersonne::StaticClass(), "ID>?", {dernier}, "ID")) {
        // With exceptions turned off, invalid JSON comes back as a discarded value, which the test
        // below turns into a trap.
        if (nlohmann::ordered_json::parse(members::TTablePersonne::GetTzJson(base.Rest(), ligne->ID), nullptr,
                                          false)
                .is_discarded()) {
            __builtin_trap();
        }
    }
    return 0;
}
