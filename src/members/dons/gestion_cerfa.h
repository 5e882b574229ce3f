#pragma once

// The client's requests for tax receipts: the yearly mass creation, which regenerates the ledger
// lines of the period and then asks the server to make and number the receipts of the year.
// The numbers are the server's alone.

#include "foundation/core/date_time.h"
#include "foundation/work/progress.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::members {

// The civil years of the fiscal year, from that of its start to that of its end.
std::vector<int> AnneesCerfa(foundation::TDateTime DebutExercice, foundation::TDateTime FinExercice);

struct PeriodeCerfa {
    foundation::TDateTime Debut;
    foundation::TDateTime Fin;
};
// The part of the civil year inside the fiscal year.
PeriodeCerfa PeriodeAnneeCerfa(int Annee, foundation::TDateTime DebutExercice,
                               foundation::TDateTime FinExercice);

// What stops the mass creation of a year not over yet on that day; empty once it may run.
std::string RefusAnneeNonFinie(int Annee, foundation::TDateTime Aujourdhui);

class TGestionCERFA {
public:
    static constexpr const char* kSecteurRefuse =
        "Vous n'êtes pas autorisé à faire cette action sur ce secteur.";

    // The yearly mass creation from the main window: refused outside sector 1, confirmed, then
    // `Execute` (the year dialog) runs it; true when the user went on.
    static bool FinaliseAnnee(session::IBaseComptable& Base, const std::function<bool()>& Execute);

    // The creation for the chosen year and period: the ledger lines of the period again, then the
    // server's receipts of the year. False when the year is not over or the generation failed
    // (said to the user); a refusal of the server raises. Once the year may be made,
    // `Progression` shows the progress window and answers its progress (none: no window).
    using TProgression = std::function<foundation::TProgress*()>;
    static bool CreeRecusAnnee(session::IBaseComptable& Base, int Annee, const PeriodeCerfa& Periode,
                               const TProgression& Progression = {});

    // The receipt of one person in the course of the year (a death, a move): refused outside
    // sector 1, confirmed, then `ChoisitPeriode` offers the dates of the person's unnumbered
    // lines and answers the period (none: cancelled); the ledger lines of the period again, a
    // last question with the count and the total, then the server fixes the person's own receipt
    // whatever the household says. A refusal of the server raises. Once the period is chosen,
    // `Progression` shows the progress window.
    using TChoixPeriode = std::function<std::optional<PeriodeCerfa>(const PeriodeCerfa& Proposee)>;
    static void FinaliseCourantAnnee(session::IBaseComptable& Base, std::int64_t NumPersonne,
                                     const TChoixPeriode& ChoisitPeriode,
                                     const TProgression& Progression = {});
};

} // namespace ardela::members
