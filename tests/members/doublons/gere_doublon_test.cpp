/*
 * Checks the search for duplicate persons and families, and the question put to the user when some
 * are found. The fixture opens a new members' base in a temporary folder for each test and fills
 * it through small helpers that return the IDs of the added rows. The candidate searches return
 * lines of display text, from which the tests take the IDs back to compare them. The last test
 * checks those lines in full, then follows them into the question, whose scripted answer decides
 * the result.
 */
#include "members/doublons/gere_doublon.h"

#include "members/base_membres.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

namespace ardela::members {
namespace {

class GereDoublon : public ::testing::Test {
protected:
    // The title and address are the same for each person, so that cases differ in the two names
    // alone while the list still has address lines to show.
    TID Personne(const std::string& prenom, const std::string& nom)
    {
        data::TSQLPersonne p;
        p.Prenom = prenom;
        p.Nom = nom;
        p.Titre = "M.";
        p.Adresse1 = "1 rue Haute";
        p.CodePostal = "69001";
        p.Ville = "Lyon";
        return base_.Rest().Add(p);
    }
    TID Famille(const std::string& classerSous, const std::string& intitule)
    {
        data::TSQLFamille f;
        f.ClasserSous = classerSous;
        f.Intitule = intitule;
        return base_.Rest().Add(f);
    }
    // A candidate's heading starts with its ID, as in "12 : M. Jean Dupont", while address lines
    // are indented and entries end with an empty line. Lines that are empty or start with a space
    // are therefore skipped.
    std::vector<TID> Ids(const std::vector<std::string>& lignes)
    {
        std::vector<TID> ids;
        for (const auto& ligne : lignes) {
            if (!ligne.empty() && ligne[0] != ' ') {
                ids.push_back(std::stoll(ligne.substr(0, ligne.find(' '))));
            }
        }
        return ids;
    }

    // Declared before the base, so it is destroyed after it: the folder must still exist while the
    // base's file is open.
    ardela::testing::TempFolder folder_;
    testing::BaseMembres base_{folder_.path() / "membres.s3db"};
};

TEST_F(GereDoublon, PersonsWithTheSameNameAndNoOrTheSameFirstNameAreCandidates)
{
    const TID sansPrenom = Personne("", "Dupont");
    const TID memePrenom = Personne("jean", "DUPONT");
    Personne("Paul", "Dupont");
    Personne("Jean", "Dupond");
    const TID joker = Personne("J_an", "Dup%");
    struct Cas {
        std::string prenom;
        std::string nom;
        std::vector<TID> candidats;
    };
    // An empty first name matches on either side: searching for one finds every Dupont, and a
    // stored one matches Jean. Case is ignored. The 3 is Paul's ID, the third row added to the new
    // base, so adding a person before him would break this case.
    const Cas cas[] = {
        {"Jean", "Dupont", {sansPrenom, memePrenom}},
        {"", "dupont", {sansPrenom, memePrenom, 3}},
        {"Jean", "Dup%", {}},   // "%" is no wildcard
        {"Jean", "Dupon_", {}}, // nor "_"
        {"J_an", "Dup%", {joker}},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(Ids(TGereDoublon::CandidatsPersonne(base_.Rest(), 0, c.prenom, c.nom)), c.candidats)
            << c.prenom << " " << c.nom;
    }
    // Passing a person's own ID leaves that person out of the candidates; the 0 used elsewhere
    // leaves out nobody.
    EXPECT_EQ(Ids(TGereDoublon::CandidatsPersonne(base_.Rest(), memePrenom, "Jean", "Dupont")),
              std::vector<TID>{sansPrenom});
}

TEST_F(GereDoublon, FamiliesWithTheSameLabelAndNoOrTheSameSortNameAreCandidates)
{
    const TID avec = Famille("S", "Famille Martin");
    const TID sans = Famille("", "Famille Martin");
    Famille("Autre", "Famille Martin");
    // The label is compared without regard to case, and the third family is left out because its
    // sort name is filled and differs.
    EXPECT_EQ(Ids(TGereDoublon::CandidatsFamille(base_.Rest(), 0, "S", "famille martin")),
              (std::vector<TID>{avec, sans}));
}

TEST_F(GereDoublon, TheListShowsHeadingsAndAddressesAndTheAnswerDecides)
{
    const TID id = Personne("Jean", "Dupont");
    EXPECT_EQ(TGereDoublon::CandidatsPersonne(base_.Rest(), 0, "Jean", "Dupont"),
              (std::vector<std::string>{std::to_string(id) + " : M. Jean Dupont", "        1 rue Haute",
                                        "        69001 Lyon", ""}));
    // It is not passed to the calls, yet it records their questions, so it must exist before the
    // first one. Answers are queued ahead of the call that uses them.
    ardela::testing::ScriptedInteraction interaction;
    EXPECT_FALSE(TGereDoublon::ExistePersonne(base_.Rest(), 0, "Paul", "Martin")); // nobody: no question
    EXPECT_TRUE(interaction.asked().empty());
    interaction.QueueAnswer(foundation::Answer::Ok);
    EXPECT_TRUE(TGereDoublon::ExistePersonne(base_.Rest(), 0, "Jean", "Dupont"));
    interaction.QueueAnswer(foundation::Answer::Cancel);
    // False thus has two meanings, no candidate found or the user cancelled, and true means that
    // candidates were shown and accepted.
    EXPECT_FALSE(TGereDoublon::ExistePersonne(base_.Rest(), 0, "Jean", "Dupont"));
    ASSERT_EQ(interaction.asked().size(), 2U);
    EXPECT_NE(interaction.asked()[0].text.find("Recherche de personne en doublon"), std::string::npos);
    EXPECT_NE(interaction.asked()[0].text.find("M. Jean Dupont"), std::string::npos);
}

} // namespace
} // namespace ardela::members
