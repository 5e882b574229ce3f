// The rules of a task before its save: the fields refused, the moment of finalisation kept and
// the line its log gets.
#include "members/taches/tache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ardela::members {
namespace {

using foundation::EncodeDateTime;
using foundation::Value;

// Flattens the errors to "field: message" strings so they can be compared with plain lists, in the
// order VerifieTache reports them.
std::vector<std::string> Champs(const std::vector<TErreurChamp>& erreurs)
{
    std::vector<std::string> champs;
    for (const auto& erreur : erreurs) {
        champs.push_back(erreur.Champ + ": " + erreur.Message);
    }
    return champs;
}

TEST(VerifieTache, ATitleIsRequiredAndThePercentageGoesFromZeroToAHundred)
{
    const std::string titre = "Titre: Champ obligatoire.";
    const std::string taux = "PourcentageRealise: Veuillez saisir une valeur entre 0 et 100.";
    struct Cas {
        Value titre;
        Value pourcentage;
        std::vector<std::string> attendu;
    };
    // Both bounds, 0 and 100, are accepted, and 101 and -1 are refused. A title made of blanks and
    // tabs counts as missing. One fault doesn't hide another: an empty title with 200 gives both
    // errors, title first.
    const std::vector<Cas> cas{
        {Value(std::string("Relancer")), Value(std::int64_t{0}), {}},
        {Value(std::string("Relancer")), Value(std::int64_t{100}), {}},
        {Value(std::string("Relancer")), Value(std::int64_t{101}), {taux}},
        {Value(std::string("Relancer")), Value(std::int64_t{-1}), {taux}},
        {Value::Null(), Value(std::int64_t{50}), {titre}},
        {Value(std::string(" \t ")), Value(std::int64_t{50}), {titre}},
        {Value(std::string("")), Value(std::int64_t{200}), {titre, taux}},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(Champs(VerifieTache(c.titre, c.pourcentage)), c.attendu)
            << c.titre.ToTextOr("<null>") << " " << c.pourcentage.ToTextOr("");
    }
}

// Saving a finalised task again must not move its date: the stored 2 November wins over the
// current 28 December. Unticking clears the date, so ticking the task later takes the new moment.
TEST(DateFinalisation, AFinalisedTaskKeepsItsMomentOrGetsNowAndAnOpenOneHasNone)
{
    const auto maintenant = EncodeDateTime(2026, 12, 28, 16, 5, 0, 0);
    const auto avant = EncodeDateTime(2026, 11, 2, 9, 30, 0, 0);
    EXPECT_EQ(DateFinalisation(true, Value::Null(), maintenant), Value(maintenant)) << "ticked: now";
    EXPECT_EQ(DateFinalisation(true, Value(avant), maintenant), Value(avant)) << "already finalised";
    EXPECT_TRUE(DateFinalisation(false, Value(avant), maintenant).HoldsNoValue()) << "unticked";
}

TEST(LigneLogTache, SaysWhatTheSaveDidAndWhoDidIt)
{
    // The 42 seconds don't appear in the expected lines, which stop at the minute and use a
    // two-digit year.
    const auto moment = EncodeDateTime(2026, 3, 7, 9, 5, 42, 0);
    struct Cas {
        bool nouvelle;
        bool faite;
        const char* attendu;
    };
    // Creation takes precedence: a task that is new and already done is logged as created, and
    // finalisation is named for an existing task alone.
    const std::vector<Cas> cas{
        {true, false, "07-03-26 09:05 : Création par Marie Durand"},
        {true, true, "07-03-26 09:05 : Création par Marie Durand"},
        {false, true, "07-03-26 09:05 : Finalisation par Marie Durand"},
        {false, false, "07-03-26 09:05 : Modification par Marie Durand"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(LigneLogTache(moment, c.nouvelle, c.faite, "Marie Durand"), c.attendu);
    }
}

} // namespace
} // namespace ardela::members
