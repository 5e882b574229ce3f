/*
 * Subtracts the rights held from those an action needs, and lets the action through when nothing
 * is left over. The checks of a single kind of right pass empty sets for the other kinds and all
 * end in TestDroit, which alone shows the dialog, asks for the double identification and records a
 * refusal. Nothing is kept between calls: the held rights are read from the base at each check.
 */
#include "session/rights/verif_droit.h"

#include "data/audit/piste_audit.h"
#include "foundation/messages/interaction.h"

namespace ardela::session {

namespace {

constexpr char kCodeSpecialSansDroit = 'g';

// Appends without clearing, so successive calls build one list. The difference runs one way: with
// A and B needed and B and C held, only the text of A is added.
template <typename E>
void AddManquants(foundation::EnumSet<E> necessaires, foundation::EnumSet<E> detenus,
                  const std::string& (*texte)(E), std::vector<std::string>& lines)
{
    for (E droit : (necessaires - detenus).Members()) {
        lines.push_back(texte(droit));
    }
}

} // namespace

const std::string& TVerifDroit::Caption()
{
    static const std::string caption = "Information sur les droits nécessaires pour réaliser cette action";
    return caption;
}

std::vector<std::string> TVerifDroit::DroitsManquants(const TSQLDroitsSecteur& Droits, TDroitsAdmin Admin,
                                                      TDroitsCompta Compta, TDroitsFichier Fichier,
                                                      TDroitsSpecifique Specifique)
{
    // A set with nothing required adds no line, and TestDroit reads an empty list as granted.
    std::vector<std::string> lines;
    AddManquants(Admin, Droits.DroitsAdmin, &GetTextDroitAdmin, lines);
    AddManquants(Compta, Droits.DroitsCompta, &GetTextDroitCompta, lines);
    AddManquants(Fichier, Droits.DroitsFichier, &GetTextDroitFichier, lines);
    AddManquants(Specifique, Droits.DroitsSpecifique, &GetTextDroitSpecifique, lines);
    return lines;
}

std::string TVerifDroit::TexteDialogue(const std::vector<std::string>& manquants)
{
    std::string text = "Vous n'avez pas assez de droit pour réaliser cette action, \n"
                       "il vous manque à minima les droits suivants :\n";
    for (const auto& line : manquants) {
        text += line + "\n";
    }
    text += "Si vous avez réellement besoin de cette fonction, \n"
            "contactez l'adminstrateur de votre base pour voir avec lui.\n"
            "NB: L'assistance ne peut pas mettre en place des droits à sa place";
    return text;
}

bool TVerifDroit::TestDroit(IBaseDroits& Base, TDroitsAdmin DroitAdminNecessaire,
                            TDroitsCompta DroitComptaNecessaire, TDroitsFichier DroitFichierNecessaire,
                            TDroitsSpecifique DroitSpecifiqueNecessaire, const std::string& Fonction,
                            bool AvecDialogue)
{
    const auto manquants = DroitsManquants(Base.Droits(), DroitAdminNecessaire, DroitComptaNecessaire,
                                           DroitFichierNecessaire, DroitSpecifiqueNecessaire);
    bool result = manquants.empty();
    // AvecDialogue governs the message alone; the answer and the audit trace are the same without
    // it.
    if (!result && AvecDialogue) {
        foundation::Interaction().MessageDialog(
            {TexteDialogue(manquants), foundation::DialogType::Information, foundation::kButtonsOk});
    }
    // Depends on the right being needed by the action, and comes after the rights test so that a
    // user who lacks a right is not asked. A false answer here turns the grant into a refusal,
    // recorded below like a missing right.
    if (result && DroitAdminNecessaire.Contains(TDroitAdmin::daGestionUtilisateur)) {
        result = Base.GetDoubleIndentification();
    }
    if (!result && !Fonction.empty()) {
        // The base may have no trail; the refusal then stands without a trace, as it does for an
        // empty Fonction.
        if (auto* piste = Base.PisteAudit()) {
            piste->TentativeEntreEcranSansDroits(Fonction, kCodeSpecialSansDroit);
        }
    }
    return result;
}

bool TVerifDroit::TestDroitAdmin(IBaseDroits& Base, TDroitsAdmin DroitNecessaire, const std::string& Fonction)
{
    // The empty sets go by position: administration, accounting, file, specific.
    return TestDroit(Base, DroitNecessaire, {}, {}, {}, Fonction, true);
}

bool TVerifDroit::TestDroitSpecifique(IBaseDroits& Base, TDroitsSpecifique DroitNecessaire,
                                      const std::string& Fonction)
{
    return TestDroit(Base, {}, {}, {}, DroitNecessaire, Fonction, true);
}

bool TVerifDroit::TestDroitCompta(IBaseDroits& Base, TDroitsCompta DroitNecessaire,
                                  const std::string& Fonction, bool AvecDialogue)
{
    return TestDroit(Base, {}, DroitNecessaire, {}, {}, Fonction, AvecDialogue);
}

bool TVerifDroit::TestDroitFichier(IBaseDroits& Base, TDroitsFichier DroitNecessaire,
                                   const std::string& Fonction, bool AvecDialogue)
{
    return TestDroit(Base, {}, {}, DroitNecessaire, {}, Fonction, AvecDialogue);
}

} // namespace ardela::session
