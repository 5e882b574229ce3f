/*
 * Covers the person and family tables: exchange JSON, ages, the receipt status of a family, the
 * number kept equal to the ID, and the completion of a person before saving. Each test using the
 * fixture works on a fresh base in a temporary folder, and some open a second one to import into
 * or to reopen. Results are mostly read back from the base, because many rules act on the stored
 * rows and not on the objects in memory. Current dates are passed in as fixed values, so the
 * expected ages do not depend on the day of the run.
 */
#include "members/fiches/table_personne.h"

#include "members/base_membres.h"
#include "testing/foundation/temp_folder.h"
#include "testing/foundation/test_data.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace ardela::members {
namespace {

using foundation::EncodeDate;
using foundation::EncodeDateTime;
using foundation::TDateTime;
using foundation::Value;

using testing::BaseMembres;

class TablePersonne : public ::testing::Test {
protected:
    // Declared before base_, which needs its path when built and must be gone before the folder
    // is.
    ardela::testing::TempFolder folder_;
    BaseMembres base_{folder_.path() / "membres.s3db"};
};

// The round-trip test compares this family byte for byte with a fixture file, so a changed value
// here needs the same change in members/famille_echange.json.
data::TSQLFamille FamilleExemple()
{
    data::TSQLFamille famille;
    famille.Intitule = "Famille Dupont";
    famille.ClasserSous = "Dupont";
    famille.Email = "dupont@exemple.fr";
    famille.Adresse1 = "3 rue des Lilas";
    famille.CodePostal = "69001";
    famille.Ville = "Lyon";
    famille.Pays = "France";
    famille.TelPerso = "0478000000";
    famille.Datecreation = EncodeDate(2024, 3, 5);
    famille.Datecreationfiche = EncodeDateTime(2024, 3, 5, 10, 30, 0, 0);
    // Free-form data kept as a JSON document of its own, so the exchange is also tried on a nested
    // object.
    famille.Data.Document() = nlohmann::json::parse(R"({"fp_Quartier":"Centre"})");
    famille.Cerfa2024 = true;
    famille.StatusGestionCerfa = 3;
    famille.NombreMembre = 2;
    return famille;
}

// Tied to members/personne_echange.json in the same way. Pass 0 for a person without family. The
// accent in the first name and the quotes in the memo test the encoding and escaping of the text.
data::TSQLPersonne PersonneExemple(data::TID famille)
{
    data::TSQLPersonne personne;
    personne.Titre = "Mme";
    personne.Prenom = "Élise";
    personne.Nom = "Dupont";
    personne.Famille.value = famille;
    personne.AdresseFamille = true;
    personne.Datenaissance = EncodeDate(1980, 2, 29);
    personne.Email = "elise@exemple.fr";
    personne.Numeromembre = 12;
    personne.Sexe = 2;
    personne.Memo = "Dit \"Lili\"";
    personne.Datecreation = EncodeDate(2024, 3, 5);
    personne.Datecreationfiche = EncodeDateTime(2024, 3, 5, 10, 31, 0, 0);
    personne.DateFinConservation = EncodeDateTime(2027, 3, 5, 10, 31, 0, 0);
    personne.PersoJuridique = "Personne Physique";
    personne.Cerfa2023 = true;
    return personne;
}

// The exchange objects are those of the fixture files, byte for byte, and read back into
// another base they give the same objects again.
TEST_F(TablePersonne, ExchangeObjectsRoundTripByteForByte)
{
    auto famille = FamilleExemple();
    base_.Rest().Add(famille);
    auto personne = PersonneExemple(famille.ID);
    base_.Rest().Add(personne);

    const std::string jsonFamille = TTableFamille::GetTzJson(base_.Rest(), famille.ID);
    const std::string jsonPersonne = TTablePersonne::GetTzJson(base_.Rest(), personne.ID);
    EXPECT_EQ(jsonFamille, ardela::testing::ReadTestData("members/famille_echange.json"));
    EXPECT_EQ(jsonPersonne, ardela::testing::ReadTestData("members/personne_echange.json"));

    // The family already there takes ID 1, so the imported one gets 2 and any ID copied from the
    // source would show.
    BaseMembres autre(folder_.path() / "autre.s3db");
    data::TSQLFamille avant;
    avant.Intitule = "Déjà là";
    autre.Rest().Add(avant);
    const auto idFamille =
        TTableFamille::AddFromTzJson(autre.Rest(), nlohmann::ordered_json::parse(jsonFamille)["Valeur"]);
    // The object still says family 1, the ID in the source base; the last argument replaces it
    // with the family's new ID, so the family has to be imported first.
    const auto idPersonne = TTablePersonne::AddFromTzJson(
        autre.Rest(), nlohmann::ordered_json::parse(jsonPersonne)["Valeur"], idFamille);
    EXPECT_EQ(idFamille, 2);
    data::TSQLFamille lueFamille;
    ASSERT_TRUE(autre.Rest().Retrieve(idFamille, lueFamille));
    EXPECT_EQ(lueFamille.Numero, idFamille);
    data::TSQLPersonne luePersonne;
    ASSERT_TRUE(autre.Rest().Retrieve(idPersonne, luePersonne));
    EXPECT_EQ(luePersonne.Numero, idPersonne);
    EXPECT_EQ(luePersonne.Famille.value, idFamille);

    // The texts are equal although this family is now row 2 with number 2, which shows that
    // neither its ID nor its number travels in the object.
    EXPECT_EQ(TTableFamille::GetTzJson(autre.Rest(), idFamille), jsonFamille);
    // the family ID travels as the source base's: here 1 became 2
    nlohmann::ordered_json attendu = nlohmann::ordered_json::parse(jsonPersonne);
    attendu["Valeur"]["Famille"] = idFamille;
    EXPECT_EQ(TTablePersonne::GetTzJson(autre.Rest(), idPersonne), attendu.dump());
}

TEST_F(TablePersonne, ExchangeLinesGiveTheFamilyFirstWhenThereIsOne)
{
    auto famille = FamilleExemple();
    base_.Rest().Add(famille);
    auto avecFamille = PersonneExemple(famille.ID);
    base_.Rest().Add(avecFamille);
    auto seule = PersonneExemple(0);
    base_.Rest().Add(seule);

    std::vector<std::string> lignes;
    TTablePersonne::GetTzJson(base_.Rest(), lignes, avecFamille.ID);
    // Family, separator, person. A person with no family gives one piece and no comma, so the
    // caller adds the separator between two persons.
    ASSERT_EQ(lignes.size(), 3U);
    EXPECT_EQ(lignes[0], TTableFamille::GetTzJson(base_.Rest(), famille.ID));
    EXPECT_EQ(lignes[1], ",");
    EXPECT_EQ(lignes[2], TTablePersonne::GetTzJson(base_.Rest(), avecFamille.ID));

    lignes.clear();
    TTablePersonne::GetTzJson(base_.Rest(), lignes, seule.ID);
    EXPECT_EQ(lignes.size(), 1U);
    // An unknown ID gives an empty text, not an error.
    EXPECT_EQ(TTablePersonne::GetTzJson(base_.Rest(), 99), "");
}

struct CasAge {
    TDateTime naissance;
    TDateTime aujourdhui;
    std::optional<std::int64_t> age;
};

TEST(AgeAu, CountsWholeYearsWithTheBirthdayOfTheDayReached)
{
    // The year difference loses one until the birthday is reached. Born 29 February 2000, on 28
    // February 2023: 23 - 1 = 22, and 23 the day after. The time of day plays no part, as the
    // 23:59 case shows.
    const CasAge cas[] = {
        {EncodeDate(2000, 2, 29), EncodeDate(2023, 2, 28), 22}, // no 29 February this year
        {EncodeDate(2000, 2, 29), EncodeDate(2023, 3, 1), 23},
        {EncodeDate(2000, 2, 29), EncodeDate(2024, 2, 29), 24},
        {EncodeDate(1990, 6, 15), EncodeDate(2026, 6, 15), 36}, // birthday today
        {EncodeDate(1990, 6, 15), EncodeDate(2026, 6, 14), 35},
        {EncodeDate(1990, 12, 31), EncodeDateTime(2026, 12, 31, 23, 59, 0, 0), 36},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(AgeAu(c.naissance, c.aujourdhui), c.age) << foundation::DateToISO8601(c.naissance);
    }
    // No birth date, no age: the result is empty instead of 0.
    EXPECT_EQ(AgeAu(std::nullopt, EncodeDate(2026, 1, 1)), std::nullopt);
}

// The day is the program's, given by the caller, never SQLite's UTC day.
TEST_F(TablePersonne, UpdateAgeUsesTheGivenDayAndClearsOldAndDeadPersons)
{
    struct Cas {
        std::optional<TDateTime> naissance;
        std::optional<TDateTime> deces;
        Value age;
    };
    const TDateTime jour = EncodeDate(2027, 2, 28);
    // On 28 February 2027 the person born 29 February 2000 is still 26. The upper limit lies
    // between 118 and 119: a birth on 1 March 1908 gives 119 - 1 = 118, which is kept, while 28
    // February 1908 gives 119, which is cleared. A death date clears the age whatever it would be.
    const Cas cas[] = {
        {EncodeDate(2000, 2, 29), std::nullopt, Value(26)},
        {EncodeDate(2000, 2, 28), std::nullopt, Value(27)},
        {EncodeDate(1908, 3, 1), std::nullopt, Value(118)},
        {EncodeDate(1908, 2, 28), std::nullopt, Value::Null()}, // 119
        {EncodeDate(1897, 1, 1), std::nullopt, Value::Null()},
        {EncodeDate(1950, 1, 1), EncodeDate(2020, 1, 1), Value::Null()},
        {std::nullopt, std::nullopt, Value::Null()},
    };
    std::vector<data::TID> ids;
    for (const auto& c : cas) {
        data::TSQLPersonne personne;
        personne.Nom = "X";
        personne.Datenaissance = c.naissance;
        personne.DateDeces = c.deces;
        // A stale age on each row, so that an empty result proves the update cleared it and did
        // not just skip the row.
        personne.Age = 5;
        base_.Rest().Add(personne);
        ids.push_back(personne.ID);
    }
    TTablePersonne::UpdateAge(base_.Connection(), jour);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const Value age = base_.Colonne("SELECT Age FROM Personne WHERE ID=" + std::to_string(ids[i]));
        // Nullness is compared first; the number is read only where one is expected.
        EXPECT_EQ(age.IsNull(), cas[i].age.IsNull()) << i;
        if (!cas[i].age.IsNull()) {
            EXPECT_EQ(age.ToInt64(), cas[i].age.ToInt64()) << i;
        }
    }
}

TEST_F(TablePersonne, ReceiptStatusOfAFamilyFollowsItsPersons)
{
    using S = data::TTypeStatusGestionCerfa;
    struct Membre {
        bool pasRecu;
        bool regroupe;
    };
    struct Cas {
        std::vector<Membre> membres;
        S status;
    };
    // A family without persons counts as having no receipt at all. A person with pasRecu set
    // counts as without receipt even if regroupe is set too, as in the second case. As soon as two
    // persons fall into different groups the status is mixed.
    const Cas cas[] = {
        {{}, S::tsgc_TousPasCerfa},
        {{{true, false}, {true, true}}, S::tsgc_TousPasCerfa},
        {{{true, false}, {false, false}}, S::tsgc_Mixte},
        {{{false, true}, {false, true}}, S::tsgc_TousRegroupe},
        {{{false, false}, {false, false}}, S::tsgc_TousNonRegroupe},
        {{{false, true}, {false, false}}, S::tsgc_Mixte},
    };
    for (const auto& c : cas) {
        // A new family for each case, so persons of earlier cases do not weigh on the status.
        data::TSQLFamille famille;
        famille.Intitule = "F";
        base_.Rest().Add(famille);
        for (const auto& m : c.membres) {
            data::TSQLPersonne personne;
            personne.Nom = "P";
            personne.Famille.value = famille.ID;
            personne.Pasrecufiscal = m.pasRecu;
            personne.Cerfafamille = m.regroupe;
            base_.Rest().Add(personne);
        }
        // Works from the stored rows, so it must come after the persons are added, and it writes
        // to the family's row, not to the object here.
        TTableFamille::UpdateStatusGestionCerfa(base_.Connection(), famille.ID);
        EXPECT_EQ(
            base_.Colonne("SELECT StatusGestionCerfa FROM Famille WHERE ID=" + std::to_string(famille.ID))
                .ToInt64(),
            static_cast<std::int64_t>(c.status))
            << famille.ID;
    }
}

// Whatever path writes the row, its number is its ID; a base whose numbers drifted is mended
// when it is opened.
TEST_F(TablePersonne, TheNumberIsTheIdOnEveryPath)
{
    // The paths tried are an object with a wrong number, an SQL insert with none, one with a wrong
    // number, and a later update.
    data::TSQLPersonne orm;
    orm.Nom = "Orm";
    orm.Numero = 77;
    base_.Rest().Add(orm);
    base_.Connection().ExecSQL("INSERT INTO Personne (Nom) VALUES (:nom)", {Value("Sql")});
    base_.Connection().ExecSQL("INSERT INTO Famille (Intitule, Numero) VALUES (:i, 40)", {Value("F")});
    // IS NOT also counts a row whose number is NULL, which <> would leave out.
    EXPECT_EQ(base_.Colonne("SELECT count(*) FROM Personne WHERE Numero IS NOT ID").ToInt64(), 0);
    EXPECT_EQ(base_.Colonne("SELECT count(*) FROM Famille WHERE Numero IS NOT ID").ToInt64(), 0);
    base_.Connection().ExecSQL("UPDATE Personne SET Numero=5 WHERE Nom=:nom", {Value("Sql")});
    EXPECT_EQ(base_.Colonne("SELECT count(*) FROM Personne WHERE Numero IS NOT ID").ToInt64(), 0);
}

TEST(TablePersonneOuverture, OpeningABaseMendsNumbersThatDrifted)
{
    ardela::testing::TempFolder folder;
    const auto fichier = folder.path() / "ancienne.s3db";
    {
        // The block closes this base before the same file is opened again below.
        BaseMembres base(fichier);
        base.Connection().ExecSQL("INSERT INTO Personne (Nom) VALUES (:nom)", {Value("A")});
        base.Connection().ExecSQL("INSERT INTO Personne (Nom) VALUES (:nom)", {Value("B")});
        // an older program's base: no trigger, numbers left at 0
        base.Rest().Execute("DROP TRIGGER EGALIDPersonneNumeroAjout");
        // This trigger has to go before the numbers are set to 0, or it would put them right at
        // once.
        base.Rest().Execute("DROP TRIGGER EGALIDPersonneNumeroModif");
        base.Rest().Execute("DROP INDEX NDXPersonneNumero");
        base.Rest().Execute("UPDATE Personne SET Numero=0");
    }
    // Opening alone must do the repair: the numbers are equal to the IDs again and the dropped
    // index is back.
    BaseMembres base(fichier);
    EXPECT_EQ(base.Colonne("SELECT count(*) FROM Personne WHERE Numero IS NOT ID").ToInt64(), 0);
    EXPECT_EQ(base.Colonne("SELECT count(*) FROM sqlite_master WHERE name='NDXPersonneNumero'").ToInt64(), 1);
}

TEST_F(TablePersonne, ValiderCompletesThePersonAndCopiesTheFamilyAddress)
{
    auto famille = FamilleExemple();
    // Values missing from the person, so finding them there afterwards proves the copy.
    famille.FaxPerso = "0478000001";
    famille.Secteur.value = 3;
    base_.Rest().Add(famille);
    auto personne = PersonneExemple(famille.ID);
    // Left empty to be filled in: the record's creation takes the full current time, the other
    // date only its day.
    personne.Datecreation = {};
    personne.Datecreationfiche = {};
    // The two flags exclude each other; with both set, the grouped receipt wins and Pasrecufiscal
    // is cleared.
    personne.Cerfafamille = true;
    personne.Pasrecufiscal = true;
    const TDateTime maintenant = EncodeDateTime(2026, 3, 1, 9, 15, 0, 0);
    TTablePersonne::Valider(base_.Rest(), personne, maintenant);
    EXPECT_EQ(personne.Datecreationfiche, maintenant);
    EXPECT_EQ(personne.Datecreation, EncodeDate(2026, 3, 1));
    EXPECT_FALSE(personne.Pasrecufiscal);
    // From 29 February 1980 to 1 March 2026, the birthday is past: 46.
    EXPECT_EQ(personne.Age, 46);
    EXPECT_EQ(personne.Ville, "Lyon");
    EXPECT_EQ(personne.Telperso, "0478000000");
    EXPECT_EQ(personne.Faxperso, "0478000001");
    EXPECT_EQ(personne.Secteur.value, 3);

    personne.Datenaissance = EncodeDate(1907, 2, 28); // 119: kept at the save
    TTablePersonne::Valider(base_.Rest(), personne, maintenant);
    EXPECT_EQ(personne.Age, 119);
    // One year more makes 120, which is dropped. The limit is thus one year higher here than in
    // UpdateAge, which already clears 119.
    personne.Datenaissance = EncodeDate(1906, 2, 28);
    TTablePersonne::Valider(base_.Rest(), personne, maintenant);
    EXPECT_EQ(personne.Age, std::nullopt);
    personne.Datenaissance = EncodeDate(1980, 2, 29);
    // The birth date is valid again, so only the death can empty the age.
    personne.DateDeces = EncodeDate(2025, 1, 1);
    TTablePersonne::Valider(base_.Rest(), personne, maintenant);
    EXPECT_EQ(personne.Age, std::nullopt);

    personne.Famille.value = 99; // missing family: the address stays
    // Set to differ from the family's Lyon: a family that is not found must neither fail the call
    // nor blank the address.
    personne.Ville = "Paris";
    TTablePersonne::Valider(base_.Rest(), personne, maintenant);
    EXPECT_EQ(personne.Ville, "Paris");
}

TEST(TablePersonneTextes, FullNameAndAddressLeaveTheEmptyPartsOut)
{
    data::TSQLPersonne p;
    p.Nom = "Dupont";
    EXPECT_EQ(p.NomCompletEnLigne(), "Dupont");
    p.Titre = "M.";
    p.Prenom = "Jean";
    EXPECT_EQ(p.NomCompletEnLigne(), "M. Jean Dupont");
    p.CodePostal = "69001";
    p.Ville = "Lyon";
    // The dash belongs to the postal code and town, so it stands even with nothing before it.
    EXPECT_EQ(p.AdresseCompleteEnLigne(), "- 69001 Lyon");
    p.Adresse1 = "3 rue";
    p.Lieudit = "Le Bourg";
    p.Pays = "France";
    // The two spaces before the first dash are part of the expected text, so a change in how the
    // parts are joined shows up here.
    EXPECT_EQ(p.AdresseCompleteEnLigne(), "3 rue Le Bourg  - 69001 Lyon - France");
}

} // namespace
} // namespace ardela::members
