/*
 * Moves the bank details of accounts from an ini file into `Config` rows, one JSON text per
 * account. The published properties of TInfoBanque drive the import, the writing and the reading
 * alike, so each registered name is both an ini key and a JSON member.
 */
#include "session/config/suppression_base_ini.h"

#include "data/model/records_accounting.h"
#include "data/model/records_config.h"
#include "data/orm/sql_rest.h"
#include "foundation/serialisation/bloque_file.h"
#include "session/config/config_keys.h"

#include <nlohmann/json.hpp>

namespace ardela::session {

using foundation::Value;

// The names are part of the stored format: after a renaming, texts already saved would no longer
// fill that field. A field left out here is neither saved nor imported.
ARDELA_DEFINE_PERSISTENT(TInfoBanque)
{
    using C = TInfoBanque;
    c.Add("CodeBanque", &C::CodeBanque);
    c.Add("CodeAgence", &C::CodeAgence);
    c.Add("NumCompte", &C::NumCompte);
    c.Add("ClefRib", &C::ClefRib);
    c.Add("CentreBanque", &C::CentreBanque);
    c.Add("InfoBanque1", &C::InfoBanque1);
    c.Add("InfoBanque2", &C::InfoBanque2);
    c.Add("InfoBanque3", &C::InfoBanque3);
    c.Add("InfoBanque4", &C::InfoBanque4);
    c.Add("Bic", &C::Bic);
    c.Add("Iban", &C::Iban);
}

std::string TInfoBanque::ToJsonText() const
{
    // The ordered variant keeps the members in the order in which the properties are visited,
    // where the plain one would sort them by name.
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    for (const auto& property : StaticClass().OwnProperties()) {
        document[property.Name()] = property.GetValue(*this).ToText();
    }
    return document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

TInfoBanque TInfoBanque::Lit(data::TSQLRest& rest, const std::string& compte)
{
    TInfoBanque banque;
    // With exceptions turned off, malformed text gives a discarded value, which is not an object,
    // so the caller receives blank details instead of an error.
    const auto document = nlohmann::json::parse(
        data::TSQLConfig::GetValue(rest, CleBanque(compte), Value("{}")).ToTextOr("{}"), nullptr, false);
    if (!document.is_object()) {
        return banque;
    }
    for (const auto& property : StaticClass().OwnProperties()) {
        const auto champ = document.find(property.Name());
        // A member that is absent or not a string leaves its field as it was: {"Bic":"X","Iban":5}
        // sets Bic alone.
        if (champ != document.end() && champ->is_string()) {
            property.SetValue(banque, Value(champ->get<std::string>()));
        }
    }
    return banque;
}

void TInfoBanque::Ecrit(data::TSQLRest& rest, data::ISignatureService& signer, const std::string& compte,
                        const std::string& demandeur) const
{
    data::TSQLConfig::SetValeur(rest, signer, CleBanque(compte), 0, 0, std::string(), demandeur,
                                Value(ToJsonText()));
}

void SuppressionBaseIni(data::TSQLRest& sqlRest, data::ISignatureService& signer,
                        const foundation::TBloqueFile& baseIni)
{
    // Takes the terminal accounts whose number starts with 5, such as 512.
    const auto comptes = sqlRest.RetrieveList(data::TSQLPlanComptableOfficiel::StaticClass(),
                                              "(Numero LIKE ?) AND CompteTerminal", {Value("5%")});
    for (const auto& record : comptes) {
        const std::string& numero = static_cast<const data::TSQLPlanComptableOfficiel&>(*record).Numero;
        if (!baseIni.SectionExists(numero)) {
            continue;
        }
        data::TSQLConfig existant;
        // An account that already has a row is skipped, so running the import again does not
        // overwrite details saved since.
        if (sqlRest.Retrieve("(Name = ?)", {Value(CleBanque(numero))}, existant)) {
            continue;
        }
        TInfoBanque banque;
        for (const auto& property : TInfoBanque::StaticClass().OwnProperties()) {
            // A key missing from the section is stored as empty text, so each imported row carries
            // the full set of members.
            property.SetValue(banque, Value(baseIni.ReadString(numero, property.Name(), "")));
        }
        data::TSQLConfig::SetValeur(sqlRest, signer, CleBanque(numero), 0, 0, std::string(), std::string(),
                                    Value(banque.ToJsonText()));
    }
}

} // namespace ardela::session
