// What a pointing sends: the checks of one line, of the calendar and of several lines, and the
// date the calendar proposes.
#include "accounting/saisie/gere_pointage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ardela::accounting {
namespace {

using foundation::Answer;
using foundation::EncodeDate;
using foundation::TDateTime;
using P = TChoixMultiple::Pointage;

// The expected strings spell this day out as 2024-03-14 and the calendar test counts ten days from
// it, so changing it means changing those literals too.
const TDateTime kJour = EncodeDate(2024, 3, 14);

// The request as text, or the message of the refused check, or "rien".
std::string Texte(const std::function<std::optional<TDemandePointage>()>& demande)
{
    // The request is built inside the try, so a refusal becomes text and one table can hold
    // accepted and refused cases alike.
    try {
        const auto d = demande();
        if (!d) {
            return "rien";
        }
        // A dash means the request leaves that field alone, which differs from clearing it: a
        // cleared statement prints "R:" with nothing after it, and a cleared date prints
        // "D:aucune".
        const auto flag = [](bool on, const std::string& valeur) { return on ? valeur : std::string("-"); };
        // The value text is built even when its flag is off, so the no-date test must come before
        // the ISO conversion whatever the flags say.
        return flag(d->ModifReleve, "R:" + d->Releve) + " " +
               flag(d->ModifDateValeur,
                    "D:" + (d->DateValeur.IsNoDate() ? std::string("aucune")
                                                     : foundation::DateToISO8601(d->DateValeur))) +
               " " + flag(d->ModifPointer, d->Pointer ? "P:1" : "P:0");
    } catch (const EPointage& e) {
        // Only EPointage is turned into text; another exception type escapes and fails the test
        // instead of passing for a refusal.
        return e.what();
    }
}

TEST(Pointage, OneLineIsPointedWithItsStatementAndDateAndUnpointedByTheAnswer)
{
    // Each row stores a callable rather than a result, because a refused call would otherwise
    // throw while the table is being built, outside the try in Texte.
    const struct {
        const char* what;
        std::function<std::optional<TDemandePointage>()> demande;
        std::string attendu;
    } cases[] = {
        {"pointing", [] { return DemandePointer("R-03", kJour); }, "R:R-03 D:2024-03-14 P:1"},
        {"no statement", [] { return DemandePointer("", kJour); }, "Merci d'initialiser le nom du relevé"},
        {"no date", [] { return DemandePointer("R-03", std::nullopt); },
         "Merci de choisir une date de valeur"},
        {"the date that stands for none", [] { return DemandePointer("R-03", TDateTime()); },
         "Merci de choisir une date de valeur"},
        {"unpointing, Yes clears the statement and the date",
         [] { return DemandeDepointer(Answer::Yes, "R-03", kJour); }, "R: D:aucune P:0"},
        {"unpointing, No keeps the line's own", [] { return DemandeDepointer(Answer::No, "R-03", kJour); },
         "R:R-03 D:2024-03-14 P:0"},
        {"unpointing, No on a line without a value date",
         [] { return DemandeDepointer(Answer::No, "R-03", std::nullopt); }, "R:R-03 D:aucune P:0"},
        {"unpointing, Cancel asks nothing", [] { return DemandeDepointer(Answer::Cancel, "R-03", kJour); },
         "rien"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Texte(c.demande), c.attendu) << c.what;
    }
}

TEST(Pointage, SeveralLinesChangeOnlyWhatIsChecked)
{
    // Values are filled in even when their box is unchecked, so a row can show that they are
    // ignored: "the statement alone" carries kJour and a direction, yet expects "R:R-04 - -".
    const auto choix = [](bool releve, std::string nom, bool date, std::optional<TDateTime> jour,
                          bool pointage, P sens) {
        TChoixMultiple c;
        c.AvecReleve = releve;
        c.Releve = std::move(nom);
        c.AvecDateValeur = date;
        c.DateValeur = jour;
        c.AvecPointage = pointage;
        c.Choix = sens;
        return c;
    };
    // Each refused row breaks one rule only, so its message points to a single check. The row
    // without a direction still supplies a date, and the row without a date still supplies a
    // direction.
    const struct {
        const char* what;
        TChoixMultiple choix;
        std::string attendu;
    } cases[] = {
        {"the statement alone", choix(true, "R-04", false, kJour, false, P::Pointer), "R:R-04 - -"},
        {"the value date alone", choix(false, "", true, kJour, false, P::Aucun), "- D:2024-03-14 -"},
        {"an empty value date clears it", choix(false, "", true, std::nullopt, false, P::Aucun),
         "- D:aucune -"},
        {"all three", choix(true, "R-04", true, kJour, true, P::Pointer), "R:R-04 D:2024-03-14 P:1"},
        {"unpointing needs no date", choix(false, "", false, std::nullopt, true, P::Depointer), "- - P:0"},
        {"pointing without a date", choix(false, "", false, std::nullopt, true, P::Pointer),
         "Merci de choisir une date de valeur"},
        {"pointing without a direction", choix(true, "R-04", false, kJour, true, P::Aucun),
         "Merci de choisir une valeur de pointage : Pointer ou Dépointer"},
        {"a checked statement left empty", choix(true, "", false, kJour, false, P::Aucun),
         "Merci d'initialiser un nom de relevé"},
        {"nothing checked", choix(false, "R-04", false, kJour, false, P::Pointer), "rien"},
    };
    for (const auto& c : cases) {
        // Capturing the row by reference is fine here, since Texte runs the callable before it
        // returns.
        EXPECT_EQ(Texte([&] { return DemandeMultiple(c.choix); }), c.attendu) << c.what;
    }
}

TEST(Pointage, TheCalendarProposesTheValueDateElseTenDaysAfterTheOperation)
{
    // The line's own value date wins; the operation date would have given 24 March.
    EXPECT_EQ(DateCalendrier(EncodeDate(2024, 4, 2), kJour), EncodeDate(2024, 4, 2));
    EXPECT_EQ(DateCalendrier(std::nullopt, kJour), EncodeDate(2024, 3, 24));
    // An empty TDateTime counts as no value date, just like nullopt. From 28 December, three days
    // reach the 31st and seven more give 7 January.
    EXPECT_EQ(DateCalendrier(TDateTime(), EncodeDate(2024, 12, 28)), EncodeDate(2025, 1, 7))
        << "the date that stands for none, and a step into the next year";
}

} // namespace
} // namespace ardela::accounting
