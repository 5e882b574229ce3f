// The reference data the program ships (data/reference/): read through the table import and
// checked as a chart of accounts.
#include "data/connection/qd_connection.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/text/text_codec.h"
#include "session/reference/table_transfer.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace ardela::session::testing {

// The columns of the reference official chart, under another table name so that the shipped
// file is read into a table of this test alone.
class TSQLPlanOfficielCompletEssai : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLPlanOfficielCompletEssai, data::TSQLRecord)

public:
    std::int64_t IdTypeBase = 0;
    std::string Numero;
    std::string Intitule;
    bool Mutualisation = false;
    bool Nominatif = false;
    bool Cerfa = false;
    bool CerfaRegulier = false;
    bool Paiement = false;
    bool Engagement = false;
    bool CompteTerminal = false;
    bool credit = false;
    bool Immo = false;
    bool Salaire = false;
    bool Emprunt = false;
    std::string ComptePere;
    std::int64_t Ordre = 0;
    std::int64_t Niveau = 0;
    std::string Journal;
    std::string IdSoldeCreditPlus;
    std::string IdSoldeCreditMoins;
    std::string IdSoldeDebitPlus;
    std::string IdSoldeDebitMoins;
};

ARDELA_DEFINE_PERSISTENT(TSQLPlanOfficielCompletEssai)
{
    using T = TSQLPlanOfficielCompletEssai;
    c.Add("IdTypeBase", &T::IdTypeBase);
    c.Add("Numero", &T::Numero).Size(30);
    c.Add("Intitule", &T::Intitule).Size(150);
    c.Add("Mutualisation", &T::Mutualisation);
    c.Add("Nominatif", &T::Nominatif);
    c.Add("Cerfa", &T::Cerfa);
    c.Add("CerfaRegulier", &T::CerfaRegulier);
    c.Add("Paiement", &T::Paiement);
    c.Add("Engagement", &T::Engagement);
    c.Add("CompteTerminal", &T::CompteTerminal);
    c.Add("credit", &T::credit);
    c.Add("Immo", &T::Immo);
    c.Add("Salaire", &T::Salaire);
    c.Add("Emprunt", &T::Emprunt);
    c.Add("ComptePere", &T::ComptePere).Size(30);
    c.Add("Ordre", &T::Ordre);
    c.Add("Niveau", &T::Niveau);
    c.Add("Journal", &T::Journal).Size(5);
    c.Add("IdSoldeCreditPlus", &T::IdSoldeCreditPlus).Size(30);
    c.Add("IdSoldeCreditMoins", &T::IdSoldeCreditMoins).Size(30);
    c.Add("IdSoldeDebitPlus", &T::IdSoldeDebitPlus).Size(30);
    c.Add("IdSoldeDebitMoins", &T::IdSoldeDebitMoins).Size(30);
}

namespace {

const std::filesystem::path kReference = ARDELA_REFERENCE_DATA;

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The rows of a shipped file, one JSON object per line.
std::vector<nlohmann::json> Rows(const std::string& table)
{
    const std::string bytes = ReadFile(kReference / (table + ".json"));
    std::vector<nlohmann::json> rows;
    for (std::size_t start = 0; start < bytes.size(); start = bytes.find("\r\n", start) + 2) {
        rows.push_back(nlohmann::json::parse(
            foundation::Windows1252ToUtf8(bytes.substr(start, bytes.find("\r\n", start) - start)), nullptr,
            false));
    }
    return rows;
}

TEST(ReferenceDataTest, TheShippedChartIsAWholeTreeOfUniqueTitledAccounts)
{
    const std::string bytes = ReadFile(kReference / "PlanOfficielComplet.json");
    ASSERT_FALSE(bytes.empty());
    ASSERT_FALSE(bytes.starts_with("\xEF\xBB\xBF")) << "no byte-order mark";
    ASSERT_TRUE(bytes.ends_with("\r\n"));

    // Every line is read by the table import, and every member of a line names a column.
    ardela::testing::TempFolder folder;
    const auto copy = folder.Write("PlanOfficielCompletEssai.json", bytes);
    auto connection = data::TQDConnection::CreateLocal((folder.path() / "bp.s3db").string());
    connection->Model = std::make_shared<const data::TSQLModel>(
        std::vector<const foundation::ClassDescriptor*>{&TSQLPlanOfficielCompletEssai::StaticClass()}, "BP");
    connection->Connect();
    ardela::testing::ScriptedInteraction interaction;
    ImportTableFichier(*connection, copy.string(), true, true, nullptr);
    EXPECT_TRUE(interaction.asked().empty());
    // The script writes the form that the export writes.
    ExportTableJSON(*connection->RestClient(), "PlanOfficielCompletEssai",
                    (folder.path() / "export.json").string());
    EXPECT_EQ(ReadFile(folder.path() / "export.json"), bytes);
    const auto& props = connection->Model->Props(0);
    std::size_t lines = 0;
    for (std::size_t start = 0; start < bytes.size(); start = bytes.find("\r\n", start) + 2) {
        const auto line = nlohmann::json::parse(
            foundation::Windows1252ToUtf8(bytes.substr(start, bytes.find("\r\n", start) - start)));
        for (const auto& [name, value] : line.items()) {
            EXPECT_TRUE(name == "ID" || props.Find(name) != nullptr) << name;
        }
        ++lines;
    }

    const auto rows =
        connection->RestClient()->RetrieveList(TSQLPlanOfficielCompletEssai::StaticClass(), {}, {});
    ASSERT_EQ(rows.size(), lines);
    std::map<std::string, const TSQLPlanOfficielCompletEssai*> accounts;
    for (const auto& row : rows) {
        const auto& account = dynamic_cast<const TSQLPlanOfficielCompletEssai&>(*row);
        EXPECT_TRUE(accounts.emplace(account.Numero, &account).second) << "twice: " << account.Numero;
    }
    std::set<std::string> classes;
    std::int64_t ordre = 0;
    for (const auto& [numero, account] : accounts) {
        SCOPED_TRACE(numero);
        // Parents being prefixes, the pre-order of sorted siblings is the order of the numbers.
        EXPECT_EQ(account->Ordre, ++ordre);
        EXPECT_EQ(account->IdTypeBase, 0);
        EXPECT_FALSE(account->Intitule.empty());
        EXPECT_THAT(numero, ::testing::MatchesRegex("[1-8][0-9]*"));
        EXPECT_LE(numero.size(), static_cast<std::size_t>(foundation::TailleCompteOfficiel(0)));
        EXPECT_EQ(account->ComptePere, numero.substr(0, numero.size() - 1));
        if (numero.size() == 1) {
            classes.insert(numero);
        } else {
            EXPECT_TRUE(accounts.contains(account->ComptePere)) << "parent missing";
        }
        EXPECT_EQ(account->Niveau, static_cast<std::int64_t>(numero.size()));
        const auto next = accounts.upper_bound(numero);
        const bool hasChild = next != accounts.end() && next->first.starts_with(numero);
        EXPECT_EQ(account->CompteTerminal, !hasChild);
    }
    EXPECT_THAT(classes, ::testing::ElementsAre("1", "2", "3", "4", "5", "6", "7", "8"));
}

TEST(ReferenceDataTest, EveryShippedFileIsATransferFileOfAReferenceTable)
{
    // The tables of the reference base.
    const std::set<std::string> tables = {"Constante",
                                          "CoupleMot",
                                          "Devise",
                                          "EtatRecapCSV",
                                          "Etats",
                                          "LienCompteConstante",
                                          "LienCompteInterne",
                                          "LienCompteOfficiel",
                                          "LienMot",
                                          "Messagecategorie",
                                          "Mots",
                                          "OrigineComptePlanOfficiel",
                                          "PlanInterne",
                                          "PlanOfficiel",
                                          "PlanOfficielComplet",
                                          "TestGeneration",
                                          "TestVerification",
                                          "TypeBase",
                                          "TableFormat",
                                          "TableFormatOverride",
                                          "RequetteSQL",
                                          "FichierTexteBP",
                                          "FichierMessage",
                                          "PlanLucratif",
                                          "Parametre",
                                          "MiseAjour",
                                          "ListIdSoldeManquante",
                                          "ListeMotsClefs",
                                          "NavStructure",
                                          "InfoFonction",
                                          "RGPDDonneeBP",
                                          "RGPDCategorieCNIL",
                                          "RGPDCategorieR90",
                                          "RGPDTraitementBP",
                                          "RGPDTraitementDonnee",
                                          "RGPDCategorieDonnee",
                                          "Region",
                                          "Departement",
                                          "Commune"};
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kReference)) {
        const auto name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ++files;
        EXPECT_EQ(entry.path().extension(), ".json");
        EXPECT_TRUE(tables.contains(entry.path().stem().string()));
        const std::string bytes = ReadFile(entry.path());
        EXPECT_FALSE(bytes.starts_with("\xEF\xBB\xBF"));
        ASSERT_TRUE(bytes.ends_with("\r\n"));
        std::set<std::int64_t> ids;
        for (std::size_t start = 0; start < bytes.size(); start = bytes.find("\r\n", start) + 2) {
            const std::string line = bytes.substr(start, bytes.find("\r\n", start) - start);
            EXPECT_EQ(line.find('\n'), std::string::npos);
            const auto row = nlohmann::json::parse(foundation::Windows1252ToUtf8(line), nullptr, false);
            ASSERT_TRUE(row.is_object()) << line;
            ASSERT_TRUE(row.contains("ID") && row["ID"].is_number_integer()) << line;
            EXPECT_TRUE(ids.insert(row["ID"].get<std::int64_t>()).second) << line;
        }
    }
    EXPECT_GE(files, 3U);
}

TEST(ReferenceDataTest, EveryKeywordLeadsThroughItsPairToAnAccountOfTheChart)
{
    std::set<std::string> numbers;
    for (const auto& account : Rows("PlanOfficielComplet")) {
        numbers.insert(account.at("Numero").get<std::string>());
    }
    std::map<std::int64_t, std::string> mots;
    for (const auto& mot : Rows("Mots")) {
        EXPECT_FALSE(mot.at("Mot").get<std::string>().empty());
        mots[mot.at("ID").get<std::int64_t>()] = mot.at("Mot").get<std::string>();
    }
    std::set<std::int64_t> couples;
    for (const auto& couple : Rows("CoupleMot")) {
        EXPECT_TRUE(mots.contains(couple.at("IdMot1").get<std::int64_t>())) << couple;
        EXPECT_TRUE(mots.contains(couple.at("IdMot2").get<std::int64_t>())) << couple;
        couples.insert(couple.at("ID").get<std::int64_t>());
    }
    const auto liens = Rows("LienMot");
    EXPECT_FALSE(liens.empty());
    for (const auto& lien : liens) {
        EXPECT_TRUE(numbers.contains(lien.at("NumeroPlanOfficiel").get<std::string>())) << lien;
        EXPECT_TRUE(couples.contains(lien.at("IdCoupleMot").get<std::int64_t>())) << lien;
    }
}

} // namespace
} // namespace ardela::session::testing
