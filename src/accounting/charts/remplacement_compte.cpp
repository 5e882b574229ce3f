/*
 * Pure decisions on plain values, with no access to a base or a screen. CandidatOffert first rules
 * candidates out, then looks for a reason to accept. CasesInitiales gives the starting boxes,
 * which RegleCases is then meant to settle.
 */
#include "accounting/charts/remplacement_compte.h"

namespace ardela::accounting {

bool CandidatOffert(const TCompteQuiPart& Part, const TCandidatRemplacement& R, bool TousLesComptes)
{
    if (R.Numero == Part.Numero || !(R.Reference || (R.Perso && R.PereReference))) {
        return false;
    }
    if (Part.Pere.empty() && !R.Terminal) {
        return false;
    }
    if (!Part.HorsPlanAutorise &&
        ((!R.Terminal && !R.ReferenceTerminal) || (R.Perso && !R.PereReferenceTerminal))) {
        return false;
    }
    const std::string& P = Part.Pere;
    const bool estPere = R.Numero == P;
    const bool filsDuPere = !P.empty() && R.Pere == P;
    if (Part.Perso) {
        if (estPere) {
            return true;
        }
        if (!Part.DernierEnfant && filsDuPere) {
            return true;
        }
        return TousLesComptes && R.Terminal;
    }
    if (Part.DernierEnfant && estPere) {
        return true;
    }
    if (TousLesComptes) {
        return R.Terminal;
    }
    // With 6061 leaving and terminal in the reference chart, 60611 is offered by its prefix even
    // under another parent, provided it passed the exclusions above.
    return filsDuPere || (Part.ReferenceTerminal && R.Numero.starts_with(Part.Numero));
}

TCasesRemplacement RegleCases(TCasesRemplacement Cases, bool Utilise, bool TousForces, bool DernierEnfant,
                              bool CandidatEstPere)
{
    // This reads CreerPersoActif as passed in, before it is recomputed below. With both boxes
    // ticked and active, creation therefore wins and erasing is cleared.
    Cases.EffaceActif = !Utilise && !(Cases.CreerPerso && Cases.CreerPersoActif);
    Cases.Efface = Cases.Efface && Cases.EffaceActif;
    Cases.TousActif = !TousForces && !Cases.Efface;
    Cases.CreerPersoActif = (DernierEnfant || !CandidatEstPere) && !Cases.Efface;
    Cases.CreerPerso = Cases.CreerPerso && Cases.CreerPersoActif;
    Cases.CompteActif = !Cases.Efface;
    if (TousForces) {
        Cases.Tous = true;
    }
    return Cases;
}

TCasesRemplacement CasesInitiales(bool Perso, bool Reference, bool Utilise)
{
    TCasesRemplacement cases;
    if (Perso || !Reference) {
        // An unused account starts on erasing; a used one starts on creating a personal account,
        // unless it is already personal.
        cases.Efface = !Utilise;
        cases.CreerPerso = !Perso && Utilise;
    } else {
        cases.EffaceActif = false;
    }
    return cases;
}

bool SupprimeApresDeplacement(foundation::TTypeAction Action, bool Perso, bool Reference)
{
    return Action == foundation::TTypeAction::taDeleteCompte && (Perso || !Reference);
}

} // namespace ardela::accounting
