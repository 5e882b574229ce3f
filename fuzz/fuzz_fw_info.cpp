// Hostile request contexts for the generic record service: the reader never crashes or hangs,
// raises only ErrorDroits, and grants rights only to the one user whose logon the request names
// (a pattern such as "%" or "mar_e" names nobody).
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/text/text_case.h"
#include "session/users/fw_info.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace ardela;

struct Base {
    std::unique_ptr<data::TSQLRestLocal> rest;

    Base()
    {
        rest = std::make_unique<data::TSQLRestLocal>(":memory:", data::CreateModelArdela("membres"));
        rest->CreateMissingTables();
        data::TSQLUtilisateurBase marie;
        marie.LogonName = "marie";
        marie.SUID = "M1";
        rest->Add(marie);
        for (const data::TID secteur : {1, 2}) {
            data::TSQLDroitsSecteur droits;
            droits.SUIDUtilisateurBase = "M1";
            droits.Secteur.value = secteur;
            droits.DroitsCompta.Include(data::TDroitCompta::dcLecture);
            rest->Add(droits);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Base base;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<session::Tfw_Info> info;
    try {
        info = session::Tfw_Info::CreateFrom(*base.rest, text);
    } catch (const session::ErrorDroits&) {
        return 0;
    }
    const bool marie = foundation::SameText(info->LogonName, "marie");
    if (!marie && (!info->DroitsCompta.Empty() || !info->Utilisateur || !info->Utilisateur->SUID.empty())) {
        std::abort();
    }
    return 0;
}
