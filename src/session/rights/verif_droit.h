#pragma once

#include "session/rights/droits_secteur.h"

#include <string>
#include <vector>

namespace ardela::data {
class TPisteAudit;
}

namespace ardela::session {

// What the rights check needs of the open base.
class IBaseDroits {
public:
    virtual ~IBaseDroits() = default;
    // The effective rights of the user context.
    virtual const TSQLDroitsSecteur& Droits() = 0;
    // True when the user has passed, or now passes, the second identification.
    virtual bool GetDoubleIndentification() = 0;
    // The audit trail of the base; none: no trace.
    virtual data::TPisteAudit* PisteAudit() = 0;
};

// The central rights check of every function: a refusal lists the missing rights to the user
// and leaves a trace in the audit trail.
class TVerifDroit {
public:
    static bool TestDroit(IBaseDroits& Base, TDroitsAdmin DroitAdminNecessaire,
                          TDroitsCompta DroitComptaNecessaire, TDroitsFichier DroitFichierNecessaire,
                          TDroitsSpecifique DroitSpecifiqueNecessaire, const std::string& Fonction,
                          bool AvecDialogue);
    static bool TestDroitAdmin(IBaseDroits& Base, TDroitsAdmin DroitNecessaire, const std::string& Fonction);
    static bool TestDroitSpecifique(IBaseDroits& Base, TDroitsSpecifique DroitNecessaire,
                                    const std::string& Fonction);
    static bool TestDroitCompta(IBaseDroits& Base, TDroitsCompta DroitNecessaire, const std::string& Fonction,
                                bool AvecDialogue);
    static bool TestDroitFichier(IBaseDroits& Base, TDroitsFichier DroitNecessaire,
                                 const std::string& Fonction, bool AvecDialogue);

    // The texts of the missing rights: administration, accounting, file, then specific, each
    // set in member order.
    static std::vector<std::string> DroitsManquants(const TSQLDroitsSecteur& Droits, TDroitsAdmin Admin,
                                                    TDroitsCompta Compta, TDroitsFichier Fichier,
                                                    TDroitsSpecifique Specifique);
    // The text of the dialog that lists them.
    static std::string TexteDialogue(const std::vector<std::string>& manquants);
    static const std::string& Caption();
};

} // namespace ardela::session
