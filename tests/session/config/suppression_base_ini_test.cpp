/*
 * Checks the move of bank details from an ini text into settings named "Banque." plus the account
 * number. The accounts and one existing setting are stored first, then a single call does the move
 * and the rows are read back. The accounts differ in number, in the terminal flag and in whether
 * they have a block, so that each reason for skipping one appears.
 */
#include "session/config/suppression_base_ini.h"

#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/serialisation/bloque_file.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::session {
namespace {

using data::TSQLConfig;
using foundation::Value;

TEST(SuppressionBaseIni, StoresTheDetailsOfTheBankAccountsThatHaveNoneYet)
{
    ::ardela::testing::TempFolder folder;
    const auto base = ::ardela::testing::CreateMemberBase((folder.path() / "base.s3db").string(), "test");
    auto& rest = *base;
    data::THmacSignatureService signer("clé de test");
    // The flag is CompteTerminal. The account 514000 is terminal but has no block below, 530000
    // has a block but is not terminal, and 401000 has both yet is no bank account.
    for (const auto& [numero, terminal] : std::vector<std::pair<std::string, bool>>{
             {"512000", true}, {"512100", true}, {"514000", true}, {"530000", false}, {"401000", true}}) {
        data::TSQLPlanComptableOfficiel compte;
        compte.Numero = numero;
        compte.CompteTerminal = terminal;
        rest.Add(compte);
    }
    // Must be stored before the call: details already present win over the block for 512100.
    TSQLConfig::SetValeur(rest, signer, "Banque.512100", 0, 0, "", "", Value("déjà là"));
    const auto ini = foundation::TBloqueFile::CreateFromStr("[512000]\nCodeBanque=30002\nBic=CRLY'FR\n"
                                                            "Iban=FR76 3000\nAutre=x\n[END]\n"
                                                            "[512100]\nCodeBanque=1\n[END]\n"
                                                            "[530000]\nCodeBanque=2\n[END]\n"
                                                            "[401000]\nCodeBanque=3\n[END]\n");
    SuppressionBaseIni(rest, signer, ini);

    const auto rows = rest.RetrieveList(TSQLConfig::StaticClass(), "Name LIKE 'Banque.%'", {});
    // The two rows are the existing one for 512100 and the new one for 512000.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(TSQLConfig::GetValue(rest, "Banque.512100").ToText(), "déjà là");
    const auto details = nlohmann::ordered_json::parse(TSQLConfig::GetValue(rest, "Banque.512000").ToText());
    // The text is compared as a whole, which fixes the order of the members too. Fields absent
    // from the block become empty strings, the unknown "Autre" is dropped, and the apostrophe in
    // the Bic is kept.
    EXPECT_EQ(details.dump(),
              R"({"CodeBanque":"30002","CodeAgence":"","NumCompte":"","ClefRib":"","CentreBanque":"",)"
              R"("InfoBanque1":"","InfoBanque2":"","InfoBanque3":"","InfoBanque4":"",)"
              R"("Bic":"CRLY'FR","Iban":"FR76 3000"})");
    const auto row = TSQLConfig::GetOneConfig(rest, "Banque.512000", "", 0, 0, false);
    EXPECT_EQ(row->UserSUID, "");
    EXPECT_EQ(row->ExerciceID.value, 0);
}

} // namespace
} // namespace ardela::session
