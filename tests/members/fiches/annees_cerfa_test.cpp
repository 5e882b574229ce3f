// The yearly receipt flags go on after the years the exchange format lists: a base grows the
// columns of the later years, and the exchange objects carry them.

#include "data/orm/sql_table_indexes.h"
#include "data/sql/sqlite_database.h"
#include "members/base_membres.h"
#include "members/fiches/table_personne.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace ardela::members {
namespace {

using data::TSQLTableIndexes;
using testing::BaseMembres;

std::vector<std::string> Colonnes(const std::filesystem::path& fichier, const std::string& table)
{
    data::SqliteDatabase db(fichier.string(), true);
    return db.ColumnNames(table);
}

bool A(const std::vector<std::string>& colonnes, const std::string& nom)
{
    return std::find(colonnes.begin(), colonnes.end(), nom) != colonnes.end();
}

TEST(AnneesCerfa, ColumnNamesGiveTheirYear)
{
    struct Cas {
        const char* colonne;
        int annee;
    };
    for (const Cas& cas :
         {Cas{"Cerfa2026", 2026}, Cas{"cerfa2031", 2031}, Cas{"CERFA9999", 9999}, Cas{"Cerfa20311", 0},
          Cas{"Cerfa203", 0}, Cas{"Cerfa20a1", 0}, Cas{"Cerfafamille", 0}, Cas{"Cerfa0999", 0},
          Cas{"Cerfa-999", 0}, Cas{"Don2031", 0}}) {
        EXPECT_EQ(TSQLTableIndexes::AnneeDeColonne("Cerfa", cas.colonne), cas.annee) << cas.colonne;
    }
    EXPECT_EQ(TSQLTableIndexes::ColonneAnnuelle("Cerfa", 2040), "Cerfa2040");
    EXPECT_THROW(TSQLTableIndexes::ColonneAnnuelle("Cerfa", 999), foundation::Error);
    EXPECT_THROW(TSQLTableIndexes::ColonneAnnuelle("Cerfa", 10000), foundation::Error);
}

// A base of the years up to 2026 opens with the columns of the year that follows this one, its
// flags untouched; opening it again changes nothing; a writer's later year comes with the years
// between.
TEST(AnneesCerfa, OpeningABaseAddsTheFollowingYearsOnce)
{
    ardela::testing::TempFolder folder;
    const auto fichier = folder.path() / "ancienne.s3db";
    {
        BaseMembres base(fichier);
    }
    {
        // the base as the years up to 2026 left it, with flags of 2023
        data::SqliteDatabase db(fichier.string(), true);
        for (const char* table : {"Personne", "Famille"}) {
            for (const auto& colonne : db.ColumnNames(table)) {
                if (TSQLTableIndexes::AnneeDeColonne("Cerfa", colonne) > 2026) {
                    db.ExecuteScript(std::string("ALTER TABLE ") + table + " DROP COLUMN " + colonne);
                }
            }
        }
        db.ExecuteScript(
            "INSERT INTO Famille (ID, Numero, Intitule, Cerfa2023) VALUES (1, 1, 'Dupont', 1);"
            "INSERT INTO Personne (ID, Numero, Nom, Famille, Cerfa2023) VALUES (1, 1, 'Dupont', 1, 1)");
    }
    ASSERT_FALSE(A(Colonnes(fichier, "Personne"), "Cerfa2027"));

    const std::string suivante = "Cerfa" + std::to_string(foundation::YearOf(foundation::Now()) + 1);
    {
        BaseMembres base(fichier);
        EXPECT_EQ(base.Entier("SELECT count(*) FROM Personne WHERE Cerfa2023 AND ID=1"), 1);
        EXPECT_EQ(base.Entier("SELECT count(*) FROM Famille WHERE Cerfa2023 AND ID=1"), 1);
    }
    for (const char* table : {"Personne", "Famille"}) {
        const auto colonnes = Colonnes(fichier, table);
        EXPECT_TRUE(A(colonnes, suivante)) << table;
        EXPECT_TRUE(A(colonnes, "Cerfa2027")) << table;
    }
    const std::size_t nombre = Colonnes(fichier, "Personne").size();
    {
        BaseMembres base(fichier);
    }
    EXPECT_EQ(Colonnes(fichier, "Personne").size(), nombre);

    {
        BaseMembres base(fichier);
        base.Rest().AssureColonnesAnnuelles(data::TSQLPersonne::StaticClass(), 2040);
        base.Rest().AssureColonnesAnnuelles(data::TSQLPersonne::StaticClass(), 2040);
        base.Connection().ExecSQL("UPDATE Personne SET Cerfa2040=1 WHERE ID=1", {});
        EXPECT_EQ(base.Entier("SELECT count(*) FROM Personne WHERE Cerfa2040 AND Cerfa2023"), 1);
    }
    const auto colonnes = Colonnes(fichier, "Personne");
    for (int annee = 2027; annee <= 2040; ++annee) {
        EXPECT_EQ(std::count(colonnes.begin(), colonnes.end(), "Cerfa" + std::to_string(annee)), 1) << annee;
    }
    EXPECT_FALSE(A(Colonnes(fichier, "Famille"), "Cerfa2040"));
}

// A later year set travels right after the years the format lists and is read back into a base
// that lacked its column; unset later years do not travel.
TEST(AnneesCerfa, ExchangeObjectsCarryTheLaterYearsSet)
{
    ardela::testing::TempFolder folder;
    BaseMembres source(folder.path() / "source.s3db");
    const std::string suivante = "Cerfa" + std::to_string(foundation::YearOf(foundation::Now()) + 1);
    data::TSQLPersonne personne;
    personne.Nom = "Martin";
    personne.Cerfa2026 = true;
    source.Rest().Add(personne);
    const std::string sans = TTablePersonne::GetTzJson(source.Rest(), personne.ID);
    EXPECT_EQ(sans, personne.GetTzJson());
    source.Connection().ExecSQL("UPDATE Personne SET " + suivante + "=1 WHERE ID=1", {});

    const std::string json = TTablePersonne::GetTzJson(source.Rest(), personne.ID);
    EXPECT_NE(json.find(R"("Cerfa2026":true,")" + suivante + R"(":true,"PersoJuridique")"), std::string::npos)
        << json;

    BaseMembres cible(folder.path() / "cible.s3db");
    const auto id =
        TTablePersonne::AddFromTzJson(cible.Rest(), nlohmann::ordered_json::parse(json)["Valeur"], 0);
    EXPECT_EQ(
        cible.Entier("SELECT count(*) FROM Personne WHERE " + suivante + " AND ID=" + std::to_string(id)), 1);
    nlohmann::ordered_json attendu = nlohmann::ordered_json::parse(json);
    attendu["Valeur"]["Famille"] = 0;
    EXPECT_EQ(TTablePersonne::GetTzJson(cible.Rest(), id), attendu.dump());

    // a year after the next one is refused and adds nothing, neither row nor column
    auto lointaine = nlohmann::ordered_json::parse(json)["Valeur"];
    lointaine["Cerfa" + std::to_string(foundation::YearOf(foundation::Now()) + 2)] = true;
    const auto personnes = cible.Entier("SELECT count(*) FROM Personne");
    const auto colonnes = Colonnes(folder.path() / "cible.s3db", "Personne").size();
    EXPECT_THROW(TTablePersonne::AddFromTzJson(cible.Rest(), lointaine, 0), foundation::Error);
    EXPECT_EQ(cible.Entier("SELECT count(*) FROM Personne"), personnes);
    EXPECT_EQ(Colonnes(folder.path() / "cible.s3db", "Personne").size(), colonnes);
    EXPECT_THROW(TTablePersonne::AddFromTzJson(cible.Rest(), nlohmann::ordered_json::array(), 0),
                 foundation::Error);
}

// Anonymising a row empties the later years' flags the base holds for it, as it empties the
// declared ones; the other rows keep theirs.
TEST(AnneesCerfa, AnonymisationEmptiesTheLaterYears)
{
    ardela::testing::TempFolder folder;
    BaseMembres base(folder.path() / "membres.s3db");
    auto& rest = base.Rest();
    rest.AssureColonnesAnnuelles(data::TSQLPersonne::StaticClass(), 2040);
    rest.AssureColonnesAnnuelles(data::TSQLFamille::StaticClass(), 2040);
    data::TSQLFamille famille;
    famille.Intitule = "Dupont";
    famille.Cerfa2026 = true;
    rest.Add(famille);
    data::TSQLPersonne oubliee;
    oubliee.Nom = "Dupont";
    oubliee.Cerfa2026 = true;
    rest.Add(oubliee);
    data::TSQLPersonne autre = oubliee;
    autre.ID = 0;
    rest.Add(autre);
    base.Connection().ExecSQL("UPDATE Personne SET Cerfa2027=1, Cerfa2040=1", {});
    base.Connection().ExecSQL("UPDATE Famille SET Cerfa2031=1", {});

    const auto maintenant = foundation::EncodeDate(2026, 6, 1);
    for (data::TSQLTableWithPerso* fiche :
         std::initializer_list<data::TSQLTableWithPerso*>{&oubliee, &famille}) {
        fiche->Anonymise(maintenant);
        rest.Update(*fiche);
        fiche->AnonymiseColonnesAjoutees(rest);
    }
    const std::string id = std::to_string(oubliee.ID);
    EXPECT_EQ(base.Entier("SELECT Cerfa2026+Cerfa2027+Cerfa2040 FROM Personne WHERE ID=" + id), 0);
    EXPECT_EQ(base.Entier("SELECT Cerfa2026+Cerfa2027+Cerfa2040 FROM Personne WHERE ID<>" + id), 3);
    EXPECT_EQ(base.Entier("SELECT Cerfa2026+Cerfa2031 FROM Famille"), 0);
}

} // namespace
} // namespace ardela::members
