#pragma once

#include "session/rights/base_droits.h"
#include "session/rights/droits_secteur.h"

#include <string>
#include <vector>

namespace ardela::session {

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
