#pragma once

#include "session/contexts/contexte_utilisateur.h"

#include <functional>
#include <string>
#include <vector>

namespace ardela::session {

// One item of a drop-down list: the text shown and the ID it carries.
struct TItemListe {
    std::string texte;
    TID id = 0;
    friend bool operator==(const TItemListe&, const TItemListe&) = default;
};

// A drop-down list as the dialog fills it.
struct TListeChoix {
    std::vector<TItemListe> items;
    int selection = -1; // -1: none
    bool enabled = false;
    // The ID of the selected item, 0 when none is selected.
    TID SelectedID() const;
};

// What the context dialog and the sector dialog show and answer; the windows only display it.
class TChoixContexte {
public:
    static const std::string& TexteConnexionIndisponible();
    static const std::string& DescriptionParDefaut();

    // The allowed sectors in their order, each with its name; the current sector selected, the
    // first when none matches; disabled with at most one sector.
    static TListeChoix ListeSecteurs(data::TSQLRest& rest, TContexteUtilisateur& contexte);
    // Every fiscal year, the most recent end first, each carrying the year in which it ends; the
    // current year selected, the first when none matches; disabled with at most one year.
    static TListeChoix ListeExercices(data::TSQLRest& rest, TID exerciceCourant);
    // The sectors that a new record may be attributed to: the allowed ones but sector 1; the
    // first selected.
    static TListeChoix ListeSecteursAttribution(data::TSQLRest& rest, TContexteUtilisateur& contexte);

    // Whether the opening of a base shows the context dialog.
    static bool DialogueAOuverture(bool charge, bool autoOpen, int nombreExercices, int nombreSecteurs);

    // The sector of a new accounting record: the configured default sector, else the current
    // sector above 1, else 1 on a base of one sector, else the user's choice (-1: none).
    static TID ExecuteModeSaisie(TID secteurDefautComptaSectorise, TID secteurCourant, int secteurNombre,
                                 const std::function<TID()>& demandeUnSecteur);
};

} // namespace ardela::session
