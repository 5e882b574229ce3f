/*
 * Fills the drop-down lists of sectors and fiscal years and decides when the user has to be asked.
 * A list method reads its items through the REST client, picks the selected entry and derives the
 * enabled flag from the item count; SelectedID later turns the selection back into an ID. The two
 * decision methods work from their arguments alone.
 */
#include "session/contexts/choix_contexte.h"

#include "foundation/core/date_time.h"

#include <algorithm>

namespace ardela::session {

namespace {

// An unknown ID falls back to index 0, while an empty list keeps its -1. With IDs 4 and 7, 7
// selects index 1 and 9 selects index 0.
void Selectionne(TListeChoix& liste, TID courant)
{
    const auto found = std::find_if(liste.items.begin(), liste.items.end(),
                                    [&](const TItemListe& item) { return item.id == courant; });
    if (found != liste.items.end()) {
        liste.selection = static_cast<int>(found - liste.items.begin());
    } else if (!liste.items.empty()) {
        liste.selection = 0;
    }
}

// A sector whose row cannot be read keeps its place with an empty text, so the items match ids one
// to one.
std::vector<TItemListe> Secteurs(data::TSQLRest& rest, const std::vector<TID>& ids)
{
    std::vector<TItemListe> items;
    for (TID id : ids) {
        data::TSQLSecteur secteur;
        items.push_back({rest.Retrieve(id, secteur) ? secteur.Nom : std::string(), id});
    }
    return items;
}

} // namespace

TID TListeChoix::SelectedID() const
{
    return selection >= 0 && static_cast<std::size_t>(selection) < items.size()
               ? items[static_cast<std::size_t>(selection)].id
               : 0;
}

const std::string& TChoixContexte::TexteConnexionIndisponible()
{
    static const std::string text = "Une erreur est survenue, connexion indisponible";
    return text;
}

const std::string& TChoixContexte::DescriptionParDefaut()
{
    static const std::string text = "Sur quel secteur voulez-vous l'attribuer ?";
    return text;
}

TListeChoix TChoixContexte::ListeSecteurs(data::TSQLRest& rest, TContexteUtilisateur& contexte)
{
    TListeChoix liste;
    liste.items = Secteurs(rest, contexte.GetSecteurIDAutorise());
    Selectionne(liste, contexte.SecteurID());
    liste.enabled = liste.items.size() > 1;
    return liste;
}

// Each item's ID is the year of FinExercice, so exerciceCourant is matched against that year: 2024
// finds the year that ends in 2024.
TListeChoix TChoixContexte::ListeExercices(data::TSQLRest& rest, TID exerciceCourant)
{
    TListeChoix liste;
    for (const auto& row : rest.RetrieveList(data::TSQLExercices::StaticClass(),
                                             "ID>0 ORDER BY FinExercice DESC", {}, "Intitule,FinExercice")) {
        const auto& exercice = static_cast<const data::TSQLExercices&>(*row);
        liste.items.push_back({exercice.Intitule, foundation::YearOf(exercice.FinExercice)});
    }
    Selectionne(liste, exerciceCourant);
    liste.enabled = liste.items.size() > 1;
    return liste;
}

TListeChoix TChoixContexte::ListeSecteursAttribution(data::TSQLRest& rest, TContexteUtilisateur& contexte)
{
    auto ids = contexte.GetSecteurIDAutorise();
    std::erase(ids, TID{1});
    TListeChoix liste;
    liste.items = Secteurs(rest, ids);
    liste.selection = liste.items.empty() ? -1 : 0;
    // Unlike the other two lists, a single item is enough to enable this one.
    liste.enabled = !liste.items.empty();
    return liste;
}

bool TChoixContexte::DialogueAOuverture(bool charge, bool autoOpen, int nombreExercices, int nombreSecteurs)
{
    if (!charge) {
        return true;
    }
    // With 3 years and 1 sector the dialog shows unless autoOpen is set; with 1 and 1 it never
    // does.
    return !autoOpen && !(nombreExercices == 1 && nombreSecteurs == 1);
}

// The order of the tests is the priority: (2, 5, 4) gives 2, (0, 5, 4) gives 5, (0, 1, 1) gives 1,
// and only (0, 1, 4) calls demandeUnSecteur.
TID TChoixContexte::ExecuteModeSaisie(TID secteurDefautComptaSectorise, TID secteurCourant, int secteurNombre,
                                      const std::function<TID()>& demandeUnSecteur)
{
    if (secteurDefautComptaSectorise > 0) {
        return secteurDefautComptaSectorise;
    }
    if (secteurCourant > 1) {
        return secteurCourant;
    }
    if (secteurNombre == 1) {
        return 1;
    }
    return demandeUnSecteur();
}

} // namespace ardela::session
