#pragma once

// The invoice of the trainings and meetings that the maker's support staff give one client
// organisation: the year's interventions recorded on the intervention server, each task priced
// by its kind of service against a yearly package of hours, posted as one multi-line invoice in
// the open base.

#include "accounting/interventions/client_doduze3.h"
#include "foundation/core/date_time.h"
#include "foundation/core/money.h"

#include <cstdint>
#include <string>

namespace ardela::foundation {
class TProgress;
}
namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

// The yearly package of one kind of service: its hourly rate, its minutes, those used so far.
struct TForfaitPrestation {
    foundation::Money Taux;
    std::int64_t MinutesForfait = 0;
    std::int64_t MinutesUtilisees = 0;

    // The rate and the package's hours as the service's row holds them (texts, 0 when not a
    // number).
    static TForfaitPrestation De(const data::TSQLMachine& Machine);
};

// What one task costs and the words that explain it on the invoice line.
struct TPrixTache {
    foundation::Money Montant;
    std::string Texte;
};

// Prices a task of Duree minutes against the package, which it consumes; the amount is cut to
// the cent.
TPrixTache PrixTache(TForfaitPrestation& Forfait, std::int64_t Duree);

// Where the intervention server of this billing is: the local one when the open base's server is
// on this machine, else the production one of the settings.
TReglagesServeurInterventions ServeurFacturationFormation(const std::string& AdresseServeurBase,
                                                          const TReglagesServeurInterventions& Production);

class TFacturationFormation {
public:
    static constexpr data::TID kStructure = 265;

    TFacturationFormation(session::IBaseComptable& Base, data::TSQLRest& Serveur);

    // Bills the interventions of the calendar year of Maintenant; the number of the posted entry,
    // empty when there was nothing to bill. A task of another kind of service is shown and left
    // out; the interventions billed are stamped with the invoice.
    std::string Execute(foundation::TDateTime Maintenant, foundation::TProgress* Progress);

private:
    session::IBaseComptable& FBase;
    data::TSQLRest& FServeur;
};

} // namespace ardela::accounting
