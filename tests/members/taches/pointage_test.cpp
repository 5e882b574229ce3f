// The rules of a time-sheet entry: the fields refused, within the year whatever the date picker
// allowed, and the day a new entry proposes.
#include "members/taches/pointage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ardela::members {
namespace {

using foundation::EncodeDate;
using foundation::EncodeDateTime;
using foundation::Value;

TEST(VerifiePointage, RefusesWhatIsMissingMoreThanADayAndADayOutsideTheYear)
{
    const auto debut = EncodeDate(2026, 1, 1);
    // Midnight at the start of the last day. The entry at 23:00 on that day is later than this
    // value and still accepted, so the check must go by day and not by exact moment.
    const auto fin = EncodeDate(2026, 12, 31);
    const Value personne(std::int64_t{4});
    // The project arrives as text while the person is an integer; the last case shows that the
    // text "0" counts as no project.
    const Value projet(std::string("3"));
    const Value jour(EncodeDateTime(2026, 6, 1, 10, 0, 0, 0));
    struct Cas {
        const char* nom;
        TSaisiePointage saisie;
        std::vector<std::string> attendu;
    };
    // Exactly 24 hours passes and 24.5 doesn't. Zero hours gets the same "required" message as a
    // missing value, not one about the range.
    const std::vector<Cas> cas{
        {"24 hours", {personne, projet, Value(24.0), jour}, {}},
        {"half an hour on the last day",
         {personne, projet, Value(0.5), Value(EncodeDateTime(2026, 12, 31, 23, 0, 0, 0))},
         {}},
        {"24.5 hours",
         {personne, projet, Value(24.5), jour},
         {"Value: Vous ne pouvez pas pointer plus de 24h sur une journée."}},
        {"0 hours", {personne, projet, Value(0.0), jour}, {"Value: Valeur obligatoire"}},
        {"no hours", {personne, projet, Value::Null(), jour}, {"Value: Valeur obligatoire"}},
        {"a day after the year",
         {personne, projet, Value(2.0), Value(EncodeDate(2027, 1, 1))},
         {"Jour: Date invalide sur cet exercice."}},
        {"a day before the year",
         {personne, projet, Value(2.0), Value(EncodeDate(2025, 12, 31))},
         {"Jour: Date invalide sur cet exercice."}},
        {"nobody, no project, no day",
         {Value::Null(), Value(std::string("0")), Value(1.0), Value::Null()},
         {"IdPersonne: Champ obligatoire", "IdProjet: Champ obligatoire", "Jour: Champ obligatoire"}},
    };
    for (const auto& c : cas) {
        std::vector<std::string> vus;
        // Errors are compared as a list, so their order counts too: person, project, then day.
        for (const auto& erreur : VerifiePointage(c.saisie, debut, fin)) {
            vus.push_back(erreur.Champ + ": " + erreur.Message);
        }
        EXPECT_EQ(vus, c.attendu) << c.nom;
    }
}

TEST(JourNouveauPointage, IsNowWithinTheYearAndTheLastDayAfterIt)
{
    const auto fin = EncodeDate(2026, 12, 31);
    const auto dedans = EncodeDateTime(2026, 12, 31, 18, 30, 0, 0);
    EXPECT_EQ(JourNouveauPointage(dedans, fin), dedans);
    // Past the end of the year the proposal is fin itself, so the time of day (9:00 here) is
    // dropped, whereas a moment on the last day keeps its 18:30.
    EXPECT_EQ(JourNouveauPointage(EncodeDateTime(2027, 1, 2, 9, 0, 0, 0), fin), fin);
}

} // namespace
} // namespace ardela::members
