/*
 * Runs the exchange of multi-line accounting entries against real bases in a temporary folder. The
 * fixture stores one header and two lines, the first tied to a person of a family, the second to
 * nobody. One test writes the header out as a list of JSON pieces and checks their order. The
 * other feeds single objects into a second base and checks which IDs, numbers and dates are
 * replaced on the way in.
 */
#include "members/fiches/echange_saisie.h"

#include "members/base_membres.h"
#include "members/fiches/table_personne.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::members {
namespace {

using foundation::EncodeDate;
using nlohmann::ordered_json;

class EchangeSaisie : public ::testing::Test {
protected:
    // Rows go in by dependency: the person needs the family's ID and the lines need the header's,
    // so each Add must come before the row that uses its ID.
    EchangeSaisie()
    {
        data::TSQLFamille famille;
        famille.Intitule = "Famille Dupont";
        base_.Rest().Add(famille);
        data::TSQLPersonne personne;
        personne.Nom = "Dupont";
        personne.Famille.value = famille.ID;
        personne_ = base_.Rest().Add(personne);
        data::TSQLMultiligne multiligne;
        multiligne.Initialise(1, 2024);
        multiligne.Libelle = "Cotisations";
        multiligne_ = base_.Rest().Add(multiligne);
        for (const data::TID adherent : {personne_, data::TID{0}}) {
            data::TSQLSaisie saisie;
            saisie.Initialise(1, 2024);
            saisie.Ventilation = multiligne_;
            saisie.Adherent.value = adherent;
            saisie.Libelle = "Ligne";
            // A leap day on purpose: moving it to 2025 has no 29 February to land on.
            saisie.DateOperation = EncodeDate(2024, 2, 29);
            saisies_.push_back(base_.Rest().Add(saisie));
        }
    }

    // A piece may carry its separator, as in "{...},", which the parser would refuse, so one
    // trailing comma is cut first. The text must not be empty, since back() needs a character.
    static ordered_json Valeur(const std::string& ligne)
    {
        auto objet = ordered_json::parse(ligne.back() == ',' ? ligne.substr(0, ligne.size() - 1) : ligne);
        return objet["Valeur"];
    }

    // Must stay before base_: the base's path is built from it, and reverse destruction ends the
    // base before the folder.
    ardela::testing::TempFolder folder_;
    testing::BaseMembres base_{folder_.path() / "membres.s3db"};
    data::TID personne_ = 0;
    data::TID multiligne_ = 0;
    std::vector<data::TID> saisies_;
};

TEST_F(EchangeSaisie, AMultiLineEntryGoesWithItsLinesAndTheirPersons)
{
    std::vector<std::string> lignes;
    TTableMultiligne::GetTzJson(base_.Rest(), lignes, multiligne_);
    auto& rest = base_.Rest();
    std::vector<std::string> personne;
    TTablePersonne::GetTzJson(rest, personne, personne_);
    // Joined, the pieces read header, family, person, line, line with commas between and none at
    // the end. The header and the first line carry their comma, while the family and person have
    // theirs as separate elements. The second line has Adherent 0 and brings no person.
    const std::vector<std::string> attendu = {TTableMultiligne::GetTzJson(rest, multiligne_) + ",",
                                              personne[0],
                                              ",",
                                              personne[2],
                                              ",",
                                              TTableSaisie::GetTzJson(rest, saisies_[0]) + ",",
                                              TTableSaisie::GetTzJson(rest, saisies_[1])};
    EXPECT_EQ(lignes, attendu);
    EXPECT_EQ(TTableSaisie::GetTzJson(rest, 99), "");
    lignes.clear();
    TTableMultiligne::GetTzJson(rest, lignes, 99);
    EXPECT_TRUE(lignes.empty());
}

TEST_F(EchangeSaisie, RowsReadBackGetTheirNewHeaderPersonAndYear)
{
    testing::BaseMembres autre(folder_.path() / "autre.s3db");
    auto& rest = autre.Rest();
    // Takes ID 1 in the target, so the imported header must become 2 and cannot pass by keeping
    // its old ID.
    data::TSQLMultiligne avant;
    avant.Numero = 1;
    rest.Add(avant);
    const data::TID multiligne =
        TTableMultiligne::AddFromTzJson(rest, Valeur(TTableMultiligne::GetTzJson(base_.Rest(), multiligne_)));
    data::TSQLMultiligne entete;
    ASSERT_TRUE(rest.Retrieve(multiligne, entete));
    EXPECT_EQ(multiligne, 2);
    EXPECT_EQ(entete.Numero, multiligne);
    EXPECT_EQ(entete.Libelle, "Cotisations");

    const auto valeur = Valeur(TTableSaisie::GetTzJson(base_.Rest(), saisies_[0]));
    struct Cas {
        data::TID Ventilation;
        data::TID Adherent;
        int Annee;
        data::TID VentilationLue;
        data::TID AdherentLu;
        foundation::TDateTime Date;
        data::TID Exercice;
    };
    // The first case imposes header 2 and person 7 and leaves the date alone with year 0; no
    // person 7 is in this base, so the ID is stored as given. In the second, -1 keeps the IDs read
    // from the object, and 2025 turns 29 February 2024 into 28 February 2025 and moves Exercice
    // with it.
    const Cas cas[] = {
        {multiligne, 7, 0, multiligne, 7, EncodeDate(2024, 2, 29), 2024},
        {-1, -1, 2025, multiligne_, personne_, EncodeDate(2025, 2, 28), 2025},
    };
    for (const auto& c : cas) {
        const data::TID id = TTableSaisie::AddFromTzJson(rest, valeur, c.Ventilation, c.Adherent, c.Annee);
        data::TSQLSaisie saisie;
        ASSERT_TRUE(rest.Retrieve(id, saisie));
        EXPECT_EQ(saisie.Numero, id);
        EXPECT_EQ(saisie.Ventilation, c.VentilationLue);
        EXPECT_EQ(saisie.Adherent.value, c.AdherentLu);
        EXPECT_EQ(saisie.DateOperation, c.Date);
        EXPECT_EQ(saisie.Exercice.value, c.Exercice);
        EXPECT_EQ(saisie.Libelle, "Ligne");
    }
}

} // namespace
} // namespace ardela::members
