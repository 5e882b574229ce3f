/*
 * Checks the error status drawn from the end of a retention period, with a fixed current time so
 * the limits can be tested to the second. One table of cases feeds both the function that judges a
 * single date and the update that writes the status on the rows of a base, so the two must agree.
 */
#include "members/fiches/status_erreur.h"

#include "members/base_membres.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

namespace ardela::members {
namespace {

using foundation::EncodeDateTime;
using foundation::TDateTime;
using foundation::TNiveauErreur;

struct CasConservation {
    // Also stored as the person's name to find the case again from the row, so each must be
    // unique.
    const char* nom;
    std::optional<TDateTime> fin;
    TNiveauErreur status;
};

// 3 when the retention ended more than six months ago or its end is unknown, 2 when it ended
// less than six months ago, 0 while it runs; on one value and on the rows of a base alike.
TEST(StatusConservation, TheEndOfRetentionGivesTheStatus)
{
    const TDateTime maintenant = EncodeDateTime(2026, 9, 15, 10, 0, 0, 0);
    // Six months before 15 September 10:00 is 15 March 10:00. That exact moment still gives a
    // warning, one second earlier an error. An end equal to the current time gives no status yet.
    const CasConservation cas[] = {
        {"sans fin", std::nullopt, TNiveauErreur::neError},
        {"date vide", TDateTime(), TNiveauErreur::neError},
        {"il y a sept mois", EncodeDateTime(2026, 2, 15, 10, 0, 0, 0), TNiveauErreur::neError},
        {"six mois moins une seconde", EncodeDateTime(2026, 3, 15, 9, 59, 59, 0), TNiveauErreur::neError},
        {"six mois juste", EncodeDateTime(2026, 3, 15, 10, 0, 0, 0), TNiveauErreur::neWarning},
        {"hier", EncodeDateTime(2026, 9, 14, 10, 0, 0, 0), TNiveauErreur::neWarning},
        {"maintenant", maintenant, TNiveauErreur::neNone},
        {"dans un an", EncodeDateTime(2027, 9, 15, 10, 0, 0, 0), TNiveauErreur::neNone},
    };
    ardela::testing::TempFolder folder;
    testing::BaseMembres base(folder.path() / "membres.s3db");
    for (const auto& c : cas) {
        EXPECT_EQ(StatusConservation(c.fin, maintenant), c.status) << c.nom;
        data::TSQLPersonne personne;
        personne.Nom = c.nom;
        personne.DateFinConservation = c.fin;
        base.Rest().Add(personne);
    }
    // The 0 makes the update cover all rows instead of one.
    MetAJourStatusErreur(base.Connection(), data::TSQLPersonne::StaticClass(), 0, maintenant);
    for (const auto& personne : base.Rest().RetrieveRows<data::TSQLPersonne>("", {})) {
        const auto attendu = std::find_if(std::begin(cas), std::end(cas),
                                          [&](const CasConservation& c) { return personne.Nom == c.nom; });
        ASSERT_NE(attendu, std::end(cas));
        EXPECT_EQ(personne.StatusErreur, attendu->status) << personne.Nom;
    }
}

} // namespace
} // namespace ardela::members
