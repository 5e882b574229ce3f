#pragma once

// The reconciliation of a bank or cash account: what a pointing sends to the server, the
// checks before it, and the balance of the reconciled lines. The server alone changes the lines.

#include "foundation/core/date_time.h"
#include "foundation/core/money.h"
#include "foundation/errors/error.h"
#include "foundation/messages/interaction.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

// A check before a pointing failed: its message is shown as information and nothing changes.
class EPointage : public foundation::Error {
public:
    using Error::Error;
};

// The change asked of the lines; a flag off leaves that column as it is.
struct TDemandePointage {
    bool ModifReleve = false;
    std::string Releve;
    bool ModifDateValeur = false;
    foundation::TDateTime DateValeur; // no date: cleared
    bool ModifPointer = false;
    bool Pointer = false;

    bool operator==(const TDemandePointage&) const = default;
};

// Pointing one line with a statement and a value date (no date: IsNoDate or before 1900).
TDemandePointage DemandePointer(const std::string& Releve, std::optional<foundation::TDateTime> DateValeur);
// Unpointing one line after the question "Souhaitez-vous effacer le relevé et la date de valeur
// ?": Yes clears both, No keeps the line's own, Cancel asks for nothing.
std::optional<TDemandePointage> DemandeDepointer(foundation::Answer Reponse, const std::string& ReleveLigne,
                                                 std::optional<foundation::TDateTime> DateValeurLigne);

// The choices of the page of several lines.
struct TChoixMultiple {
    enum class Pointage { Aucun, Pointer, Depointer };
    bool AvecReleve = false;
    std::string Releve;
    bool AvecDateValeur = false;
    std::optional<foundation::TDateTime> DateValeur;
    bool AvecPointage = false;
    Pointage Choix = Pointage::Aucun;
};
// Nothing when no box is checked.
std::optional<TDemandePointage> DemandeMultiple(const TChoixMultiple& Choix);

// The date the calendar proposes for a line: its value date, else ten days after its operation.
foundation::TDateTime DateCalendrier(std::optional<foundation::TDateTime> DateValeur,
                                     foundation::TDateTime DateOperation);

// Sends the change for the lines (a line of a transfer warns first: its counterpart changes
// with it); a refusal of the server raises with its message.
void Pointe(session::IBaseComptable& Base, const std::vector<std::int64_t>& IDs,
            const TDemandePointage& Demande, bool DepuisVirement);

// The balance (debit minus credit) of the reconciled lines of the account in the current sector,
// for the current year; with the year before, its reconciled lines too less the account's balance
// brought from it.
foundation::Money SoldePointe(session::IBaseComptable& Base, const std::string& Compte, bool AvecNMoins1);

} // namespace ardela::accounting
