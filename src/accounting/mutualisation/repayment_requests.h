#pragma once

// The run that turns the balance still to be repaid into accounting and documents: the
// support's internal transfer, one repayment request ("DDR") per partner with its document and,
// on request, its mail; then the shared entries are dated and the fiscal year generated again.

#include "foundation/core/date_time.h"
#include "foundation/core/money.h"

#include <functional>
#include <string>
#include <vector>

namespace ardela::foundation {
class TProgress;
}

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

class TObjetMutualisation;

// What the mail window of one request shows and gives back.
struct RepaymentMail {
    std::string Expediteur;
    std::string Sujet;
    std::string Texte;
    std::string Signature;
    std::string Destinataire;
    std::vector<std::string> PiecesJointes;
};

class RepaymentRequests {
public:
    RepaymentRequests(session::IBaseComptable& Base, TObjetMutualisation& Mutualisation);

    // "Générer l'écriture de \"virement interne\" de remboursement du support".
    bool VirementInterne = true;
    // "Réaliser l'envoi par email" rather than "Préparer l'envoi par papier".
    bool EnvoiEmail = false;

    // Writes the statement of the summary to that PDF file; set by the window.
    std::function<bool(const std::string& Chemin)> ExporteEtat;
    // Shows the mail window of one request; the fields come back as the person left them.
    std::function<void(RepaymentMail& Mail)> EnvoieMail;

    // The sharing date: the earlier of now and the end of the fiscal year.
    foundation::TDateTime DateMutualisation() const;

    // The whole run; false when nothing was done or the generation failed. A request or a
    // transfer left by an interrupted run of the same shared entries is found and not posted
    // again: only what it does not cover is. Raises when a request cannot be posted; what was
    // posted before stays, and the shared entries stay undated.
    bool Genere(foundation::TProgress* Progress);

    // The multi-line numbers of the requests posted by the last run, in partner order.
    const std::vector<std::int64_t>& Demandes() const { return demandes_; }
    const std::vector<std::string>& Documents() const { return documents_; }

private:
    // What requests and transfers posted since the oldest undated shared entry already cover
    // for that party.
    foundation::Money DejaDemande(int Index, std::int64_t PremiereAMutualiser) const;
    void GenereVirement(foundation::TDateTime D, foundation::Money Montant);
    void GenereDemande(int Index, foundation::TDateTime D, foundation::Money Montant,
                       const std::string& Etat);
    std::vector<std::int64_t> DateSaisies(foundation::TDateTime D);

    session::IBaseComptable& FBase;
    TObjetMutualisation& FMutual;
    std::vector<std::int64_t> demandes_;
    std::vector<std::string> documents_;
};

} // namespace ardela::accounting
