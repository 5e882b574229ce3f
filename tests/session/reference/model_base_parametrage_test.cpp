/*
 * Pins down the schema of the reference base at three levels: the list and order of its tables,
 * what is really created in a new SQLite file, and the column names of a selection of tables. The
 * expectations are written out by hand instead of being read from the model, so a table or column
 * that is renamed, moved or dropped shows up as a failure. One shared list of table names serves
 * both the check of the model and the check of the created file.
 */
#include "session/reference/model_base_parametrage.h"

#include "data/stores/sql_rest_local.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace ardela::session {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::Not;

// The order counts: the first test compares it with the model position by position and then uses
// the same index in both. A table added to the model needs its name here at the same place.
const std::vector<std::string> kTables = {
    "Constante",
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
    "Commune",
};

std::vector<std::string> Noms(const data::TSQLModel& model)
{
    std::vector<std::string> noms;
    for (std::size_t t = 0; t < model.TablesCount(); ++t) {
        noms.push_back(model.Props(t).SQLTableName());
    }
    return noms;
}

TEST(ModelBaseParametrageTest, HoldsTheThirtyNineTablesInTheirOrderUnderTheRoot)
{
    const auto model = CreateModelBaseParametrage("BP");
    EXPECT_EQ(model->Root(), "BP");
    EXPECT_THAT(Noms(*model), ElementsAreArray(kTables));
    for (std::size_t t = 0; t < model->TablesCount(); ++t) {
        // These two tables belong to the model but carry the flag that keeps them from being
        // created. The check is an equality, so it also fails when another table gains the flag.
        const bool serveurSeul = kTables[t] == "ListIdSoldeManquante" || kTables[t] == "ListeMotsClefs";
        EXPECT_EQ(model->NoCreateMissingTable(t), serveurSeul) << kTables[t];
    }
}

TEST(ModelBaseParametrageTest, AFreshBaseGetsEveryTableButTheTwoTheServerHolds)
{
    // Declared before the base, the folder is destroyed after it, once the base no longer uses the
    // file.
    ardela::testing::TempFolder dossier;
    data::TSQLRestLocal base((dossier.path() / "BP.s3db").string(), CreateModelBaseParametrage("BP"));
    base.CreateMissingTables();
    const auto tables = base.TableNames();
    for (const auto& table : kTables) {
        const bool serveurSeul = table == "ListIdSoldeManquante" || table == "ListeMotsClefs";
        const bool present =
            std::any_of(tables.begin(), tables.end(), [&](const std::string& nom) { return nom == table; });
        EXPECT_EQ(present, !serveurSeul) << table;
    }
    // The sqlite_master table is SQLite's own catalogue, so this reads what was really created in
    // the file and not what the model announces.
    const auto index = base.OneFieldValues("SELECT name FROM sqlite_master WHERE type='index' ORDER BY name");
    ASSERT_TRUE(index.has_value());
    std::vector<std::string> noms;
    for (const auto& valeur : *index) {
        noms.push_back(valeur.ToText());
    }
    // An index is named NDX, then the table, then its columns: NDXConstanteConstanteSerie covers
    // Constante and Serie of the table Constante. Other indexes may exist, since the names are
    // only looked for in the list.
    for (const char* attendu :
         {"NDXConstanteConstanteSerie", "NDXCoupleMotIdMot1IdMot2", "NDXDeviseAlphabeticCode",
          "NDXDeviseCurrencyName", "NDXDeviseNumericCode", "NDXMotsMot"}) {
        EXPECT_THAT(noms, Contains(attendu));
    }
    // The table ListeMotsClefs is not created here, so no index of it may appear either.
    EXPECT_THAT(noms, Not(Contains("NDXListeMotsClefsIdTypeBase")));
}

// The shipped data files name these columns: they must stay as the tables' definitions give them.
TEST(ModelBaseParametrageTest, TheColumnsOfTheSessionTablesAreThoseOfTheirDefinition)
{
    const auto model = CreateModelBaseParametrage("BP");
    // Names are compared in order and with their case: PlanOfficielComplet has credit where
    // PlanInterne has Credit, and LienCompteConstante has idTypeBase where others have IdTypeBase.
    // The ID is not part of these lists, while Created and Modified appear just for the tables
    // that declare them.
    const std::vector<std::pair<std::string, std::vector<std::string>>> attendu = {
        {"Parametre", {"IdTypeBase", "NomEcran", "NomObjet", "NomPropriete", "Valeur"}},
        {"Constante", {"Constante", "Serie", "Texte", "Valeur", "Valeurst", "TypeSerie"}},
        {"RequetteSQL", {"Nom", "Requette"}},
        {"PlanLucratif", {"Exercice", "IdTypeBase", "Numero", "Intitule"}},
        {"TableFormatOverride", {"IDTableFormat", "IDTypeBase", "DisplayLabel", "Commentaire"}},
        {"TypeBase",
         {"Nom", "Directorie", "Creable", "Ouvrable", "DateMin", "IsTypePlanAssoc",
          "UtiliseToutChampTerminauxPO", "AutoriserCompteNonOfficiel", "CheminExportDocument"}},
        {"CoupleMot", {"IdMot1", "IdMot2"}},
        {"Devise", {"Pays", "CurrencyName", "AlphabeticCode", "NumericCode", "MinorUnit", "Fund"}},
        {"Mots", {"Mot", "MotTri"}},
        {"FichierTexteBP", {"Created", "Modified", "nomfichier", "memo", "vformat", "size", "IdTypeBase"}},
        {"MiseAjour",
         {"Created", "Modified", "nomfichier", "memo", "vformat", "size", "NomFichierExe", "Version",
          "isObligatoire", "ApplicableAlpha", "ApplicableRelease", "DateMiseEnLigne", "DernierLogSVN",
          "MessageArret"}},
        {"PlanInterne",
         {"IdTypeBase", "Numero", "Intitule", "Credit", "ComptePere", "CompteTerminal", "Ordre", "Niveau",
          "Comptable"}},
        {"PlanOfficielComplet",
         {"IdTypeBase",
          "Numero",
          "Intitule",
          "Mutualisation",
          "Nominatif",
          "Cerfa",
          "CerfaRegulier",
          "Paiement",
          "Engagement",
          "CompteTerminal",
          "credit",
          "Immo",
          "Salaire",
          "Emprunt",
          "ComptePere",
          "Ordre",
          "Niveau",
          "Journal",
          "IdSoldeCreditPlus",
          "IdSoldeCreditMoins",
          "IdSoldeDebitPlus",
          "IdSoldeDebitMoins",
          "passif"}},
        {"LienCompteConstante",
         {"idTypeBase", "Compte", "IdSoldeCreditPlus", "IdSoldeCreditMoins", "IdSoldeDebitPlus",
          "IdSoldeDebitMoins"}},
        {"LienMot", {"NumeroPlanOfficiel", "IdTypeBase", "IdCoupleMot"}},
        {"RGPDTraitementDonnee", {"Created", "Modified", "IdRGPDTraitement", "IdRGPDDonnee"}},
        {"RGPDCategorieDonnee",
         {"Created", "Modified", "Nom", "Description", "DureeConservation", "Commentaire"}},
        {"RGPDCategorieCNIL", {"Created", "Modified", "Nom", "Description"}},
        {"Region", {"Code", "Nom"}},
        {"Departement", {"CodeRegion", "Code", "Nom"}},
        {"Commune", {"CodeRegion", "CodeDepartement", "CodePostal", "Code", "Nom", "NomMajuscule"}},
    };
    for (const auto& [table, colonnes] : attendu) {
        std::vector<std::string> noms;
        // The index is cast to an unsigned type, so each table named above has to exist in the
        // model; a negative index would turn into a huge one.
        for (const auto& colonne :
             model->Props(static_cast<std::size_t>(model->GetTableIndex(table))).Columns()) {
            noms.push_back(colonne.Name());
        }
        EXPECT_THAT(noms, ElementsAreArray(colonnes)) << table;
    }
}

} // namespace
} // namespace ardela::session
