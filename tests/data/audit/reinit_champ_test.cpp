#include "data/audit/reinit_champ.h"

#include "data/audit/piste_audit.h"
#include "data/connection/qd_connection.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "data/signatures/signature_service.h"
#include "data/signatures/signature_service_http.h"
#include "data/stores/sql_rest_http.h"
#include "foundation/core/date_time.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace ardela::data {
namespace {

using foundation::Value;
using testing::StandinFixture;

enum class Kind { Local, Http };

constexpr const char* kCle = "clé de test";

// Two families and three persons of a member base of either kind.
class ReinitChampKinds : public ::testing::TestWithParam<Kind> {
protected:
    // The order matters: the signer of the Http kind is built from the client of an open
    // connection, the audit trail needs client and signer, and the persons need the id of their
    // family.
    void SetUp() override
    {
        if (GetParam() == Kind::Local) {
            connection_ = TQDConnection::CreateLocal((folder_.path() / "base.s3db").string());
            connection_->Model = CreateModelArdela("test");
            connection_->Connect();
            signer_ = std::make_unique<THmacSignatureService>(kCle);
        } else {
            standin_ = std::make_unique<StandinFixture>(CreateModelArdela("test"));
            std::ofstream(standin_->folder.path() / "standin.json")
                << nlohmann::json{{"SignatureKey", kCle}}.dump();
            connection_ = standin_->Connection();
            connection_->Connect();
            // A cast to a reference throws std::bad_cast if the client is of another class, so a
            // wrong connection stops the setup here.
            signer_ = std::make_unique<THttpSignatureService>(
                dynamic_cast<TSQLRestHttp&>(*connection_->RestClient()));
        }
        piste_ = std::make_unique<TPisteAudit>(Rest(), *signer_, "rose", 2024);
        dupont_ = Famille("Dupont", {{"fp_revue", "oui"}});
        seule_ = Famille("Seule", {{"fp_revue", nullptr}});
        // The rows cover different states of fp_revue: filled for Paul and Dupont, empty text for
        // Anne, null for Seule and missing for Sans. The member fp_aXb is there to be hit by
        // mistake if "_" in fp_a_b were taken as a wildcard.
        paul_ = Personne("Paul", dupont_, {{"fp_a_b", "1"}, {"fp_aXb", "garde"}, {"fp_revue", "non"}});
        anne_ = Personne("Anne", dupont_, {{"fp_revue", ""}});
        sans_ = Personne("Sans", 0, nlohmann::json::object());
    }

    TSQLRest& Rest() { return *connection_->RestClient(); }

    TID Famille(const std::string& intitule, const nlohmann::json& data)
    {
        TSQLFamille famille;
        famille.Intitule = intitule;
        famille.Data.Document() = data;
        return Rest().Add(famille);
    }
    TID Personne(const std::string& nom, TID famille, const nlohmann::json& data)
    {
        TSQLPersonne personne;
        personne.Nom = nom;
        personne.Famille.value = famille;
        personne.Data.Document() = data;
        return Rest().Add(personne);
    }
    // Reads the row again from the base, so a test sees what was stored. A failed read is reported
    // but does not stop the test, which then goes on with the row object as it stands.
    TSQLPersonne LaPersonne(TID id)
    {
        TSQLPersonne personne;
        EXPECT_TRUE(Rest().Retrieve(id, personne));
        return personne;
    }
    TSQLFamille LaFamille(TID id)
    {
        TSQLFamille famille;
        EXPECT_TRUE(Rest().Retrieve(id, famille));
        return famille;
    }
    std::vector<std::string> AuditDescriptions()
    {
        std::vector<std::string> found;
        for (const auto& row : Rest().RetrieveList(TSQLPisteAudit::StaticClass(), {}, {})) {
            found.push_back(static_cast<const TSQLPisteAudit&>(*row).Description);
        }
        return found;
    }

    ardela::testing::TempFolder folder_;
    std::unique_ptr<StandinFixture> standin_;
    std::unique_ptr<TQDConnection> connection_;
    std::unique_ptr<ISignatureService> signer_;
    std::unique_ptr<TPisteAudit> piste_;
    TID dupont_ = 0, seule_ = 0, paul_ = 0, anne_ = 0, sans_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Kinds, ReinitChampKinds, ::testing::Values(Kind::Local, Kind::Http),
                         [](const auto& caseInfo) {
                             return caseInfo.param == Kind::Local ? "Local" : "Http";
                         });

// Only Paul's document has fp_a_b, so one row of three changes and one audit entry appears.
TEST_P(ReinitChampKinds, AFixedValueChangesOnlyTheNamedMemberOfTheDocumentsThatHoldIt)
{
    FieldResetRequest request;
    request.TableDest = "personne";
    request.ChampDest = "fp_a_b";
    request.Value = Value("2");
    EXPECT_EQ(InitChampTable(Rest(), *piste_, request), 1u);
    EXPECT_EQ(LaPersonne(paul_).Data.Document(),
              (nlohmann::json{{"fp_a_b", "2"}, {"fp_aXb", "garde"}, {"fp_revue", "non"}}))
        << "the name is matched exactly: \"_\" is no wildcard";
    EXPECT_FALSE(LaPersonne(anne_).Data.Document().contains("fp_a_b")) << "a missing member is not added";
    EXPECT_EQ(AuditDescriptions().size(), 1u);

    // the same value again changes nothing and records nothing
    EXPECT_EQ(InitChampTable(Rest(), *piste_, request), 0u);
    EXPECT_EQ(AuditDescriptions().size(), 1u);
}

// Paul's "non" counts as filled and stays, Anne's empty text does not and becomes "oui", and Sans
// has no such member to set. That leaves a count of 1.
TEST_P(ReinitChampKinds, RowsThatAlreadyHoldAValueAreLeftWhenAsked)
{
    FieldResetRequest request;
    request.TableDest = "Personne";
    request.ChampDest = "fp_revue";
    request.Value = Value("oui");
    request.SaufSiRempli = true;
    EXPECT_EQ(InitChampTable(Rest(), *piste_, request), 1u);
    EXPECT_EQ(LaPersonne(paul_).Data.Document().at("fp_revue"), "non");
    EXPECT_EQ(LaPersonne(anne_).Data.Document().at("fp_revue"), "oui");
    // An assertion that stops the test, because front() on an empty vector is undefined.
    ASSERT_EQ(AuditDescriptions().size(), 1u);
    EXPECT_NE(AuditDescriptions().front().find("TDialogReinitChamp.InitChampTable"), std::string::npos)
        << AuditDescriptions().front();
}

TEST_P(ReinitChampKinds, ACopyFromTheOtherTableUsesTheLinkedRow)
{
    FieldResetRequest personnes;
    personnes.TableDest = "Personne";
    personnes.ChampDest = "Profession";
    personnes.Source = FieldResetSource::OtherTable;
    personnes.ChampRecopie = "Intitule";
    // Two, not three: the empty value for Sans equals what the row already holds, so it is not
    // counted as a change.
    EXPECT_EQ(InitChampTable(Rest(), *piste_, personnes), 2u);
    EXPECT_EQ(LaPersonne(paul_).Profession, "Dupont");
    EXPECT_EQ(LaPersonne(anne_).Profession, "Dupont");
    EXPECT_EQ(LaPersonne(sans_).Profession, "") << "a person without family gets an empty value";

    FieldResetRequest familles;
    familles.TableDest = "famille";
    familles.ChampDest = "fp_revue";
    familles.Source = FieldResetSource::OtherTable;
    familles.ChampRecopie = "fp_revue";
    // Dupont goes from "oui" to "non", taken from Paul and not from Anne, whose value is empty.
    // Seule was null and remains so, hence 1.
    EXPECT_EQ(InitChampTable(Rest(), *piste_, familles), 1u);
    EXPECT_EQ(LaFamille(dupont_).Data.Document().at("fp_revue"), "non") << "the first person of the family";
    EXPECT_TRUE(LaFamille(seule_).Data.Document().at("fp_revue").is_null())
        << "a family without person: empty";
}

TEST_P(ReinitChampKinds, ACopyFromTheSameTableAndFixedValuesOfEachType)
{
    FieldResetRequest copie;
    copie.TableDest = "Personne";
    copie.ChampDest = "Prenom";
    copie.Source = FieldResetSource::SameTable;
    copie.ChampRecopie = "Nom";
    EXPECT_EQ(InitChampTable(Rest(), *piste_, copie), 3u);
    EXPECT_EQ(LaPersonne(anne_).Prenom, "Anne");

    struct Case {
        const char* champ;
        Value value;
        nlohmann::json stored;
    };
    // The cases run in turn on the same rows, each overwriting the one before. They show that the
    // JSON type follows the value: a date is stored as ISO text, 2.5 as a number and true as a
    // boolean.
    const Case cases[] = {
        {"fp_revue", Value(foundation::EncodeDate(2025, 6, 1)), "2025-06-01"},
        {"fp_revue", Value(2.5), 2.5},
        {"fp_revue", Value(true), true},
    };
    for (const auto& c : cases) {
        FieldResetRequest fixe;
        fixe.TableDest = "Personne";
        fixe.ChampDest = c.champ;
        fixe.Value = c.value;
        InitChampTable(Rest(), *piste_, fixe);
        EXPECT_EQ(LaPersonne(anne_).Data.Document().at("fp_revue"), c.stored) << c.stored.dump();
    }
    FieldResetRequest date;
    date.TableDest = "Personne";
    date.ChampDest = "Datenaissance";
    date.Value = Value(foundation::EncodeDate(1990, 4, 2));
    // Datenaissance is a column, which every row has, so Sans is counted too, unlike with a
    // document member.
    EXPECT_EQ(InitChampTable(Rest(), *piste_, date), 3u);
    EXPECT_EQ(LaPersonne(sans_).Datenaissance, foundation::EncodeDate(1990, 4, 2));
}

TEST_P(ReinitChampKinds, AFailureStopsTheOperationAndAnUnknownTableIsRefused)
{
    FieldResetRequest inconnue;
    inconnue.TableDest = "Adresse";
    inconnue.ChampDest = "Nom";
    try {
        InitChampTable(Rest(), *piste_, inconnue);
        ADD_FAILURE() << "an unknown table was accepted";
    } catch (const foundation::Error& e) {
        EXPECT_STREQ(e.what(), "Type de classe inconnu dans TDialogReinitChamp.Button1Click :Adresse");
    }

    // the second row's text reads as no number: it stops the operation
    for (const auto& [id, profession] : {std::pair{paul_, "2"}, std::pair{anne_, "x"}}) {
        TSQLPersonne personne = LaPersonne(id);
        personne.Profession = profession;
        Rest().Update(personne, {"Profession"});
    }
    FieldResetRequest copie;
    copie.TableDest = "Personne";
    copie.ChampDest = "Sexe";
    copie.Source = FieldResetSource::SameTable;
    copie.ChampRecopie = "Profession";
    EXPECT_THROW(InitChampTable(Rest(), *piste_, copie), foundation::Error);
    // Had Paul's row been kept, Sexe would read 2. The audit entries must be undone with it. For
    // Http only the thrown error is checked.
    if (GetParam() == Kind::Local) {
        EXPECT_EQ(LaPersonne(paul_).Sexe, 0) << "one transaction: the first row is not kept";
        EXPECT_TRUE(AuditDescriptions().empty());
    }
}

TEST_P(ReinitChampKinds, TheOfferedFieldsAreDescribedByTheirExactName)
{
    // Stores one field description for the Personne table; the type goes in as the integer value
    // of the enum.
    const auto definition = [&](const std::string& field, const std::string& label, TFieldType type) {
        TSQLTableFormat format;
        format.NomTable = "Personne";
        format.FieldName = field;
        format.DisplayLabel = label;
        format.DataType = static_cast<int>(type);
        Rest().Add(format);
    };
    definition("N_m", "Pas le nom", TFieldType::ftInteger); // "_" would match "Nom" under LIKE
    definition("Nom", "Nom de famille", TFieldType::ftString);
    definition("fp_a_b", "Rang", TFieldType::ftInteger);
    const auto choices = ChampsProposes(Rest(), &Rest(), "personne");
    const auto find = [&](const std::string& name) {
        return std::find_if(choices.begin(), choices.end(),
                            [&](const FieldResetChoice& c) { return c.FieldName == name; });
    };
    // Stops the test if the field is absent, since the next lines dereference the iterator.
    ASSERT_NE(find("Nom"), choices.end());
    EXPECT_EQ(find("Nom")->Text, "Nom de famille (Nom)");
    EXPECT_EQ(find("Nom")->DataType, TFieldType::ftString);
    ASSERT_NE(find("Prenom"), choices.end());
    EXPECT_EQ(find("Prenom")->Text, "Prenom (Prenom)") << "a column without description";
    ASSERT_NE(find("fp_a_b"), choices.end());
    EXPECT_EQ(find("fp_a_b")->DataType, TFieldType::ftInteger);
    EXPECT_EQ(choices.back().FieldName, "fp_a_b") << "the user fields come after the columns";
    // A description alone does not get a field offered: N_m has one, as fp_a_b does, yet must be
    // absent from the list.
    for (const char* exclu : {"ID", "Created", "Modified", "Data", "Signature", "Numero", "Age", "Cerfa2012",
                              "Cerfafamille", "N_m"}) {
        EXPECT_EQ(find(exclu), choices.end()) << exclu;
    }
}

} // namespace
} // namespace ardela::data
