// Hostile former base INI files for the import of bank details: besides not crashing, the only
// failure allowed is the sectioned format's own error; every row the import stores holds a JSON
// object of the eleven bank fields, for a class-5 account of the chart only, with no scope.
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/registration.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/serialisation/bloque_file.h"
#include "session/config/suppression_base_ini.h"
#include "small_stack.h"
#include "testing/foundation/temp_folder.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using ardela::data::TSQLConfig;
using ardela::foundation::Value;

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

struct Base {
    Base() : rest((folder.path() / "base.s3db").string(), ardela::data::CreateModelArdela("fuzz"))
    {
        rest.CreateMissingTables();
        for (const char* numero : {"512000", "512100", "530000", "401000"}) {
            ardela::data::TSQLPlanComptableOfficiel compte;
            compte.Numero = numero;
            compte.CompteTerminal = true;
            rest.Add(compte);
        }
    }

    ardela::testing::TempFolder folder;
    ardela::data::TSQLRestLocal rest;
    ardela::data::THmacSignatureService signer{"clé de fuzz"};
};

Base& TheBase()
{
    static Base base;
    return base;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ardela::fuzzing::LimitStackToOneMegabyte();
    ardela::data::RegisterDataLayer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    Base& base = TheBase();
    base.rest.Execute("DELETE FROM Config");

    const auto ini = ardela::foundation::TBloqueFile::CreateFromStr(input);
    ardela::session::SuppressionBaseIni(base.rest, base.signer, ini);

    for (const auto& record : base.rest.RetrieveList(TSQLConfig::StaticClass(), "", {})) {
        const auto& row = static_cast<const TSQLConfig&>(*record);
        Check(row.Name.starts_with("Banque.5"));
        Check(ini.SectionExists(row.Name.substr(7)));
        Check(row.UserSUID.empty() && row.ExerciceID.value == 0 && row.SecteurID.value == 0);
        const auto details = nlohmann::json::parse(row.Valeur().ToText());
        Check(details.is_object() && details.size() == 11);
    }
    return 0;
}
