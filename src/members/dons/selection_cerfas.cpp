/*
 * Works out which listed receipts a screen acts on, counts them and words the buttons from the
 * counts. IdsSelection turns the chosen mode into IDs, which ComptesSelection and IdsAFixer look
 * up again in the same list, and AffichageSelection needs nothing but the counts. No state is kept
 * between calls, so the IDs and counts must be worked out again whenever the list or the selection
 * changes.
 */
#include "members/dons/selection_cerfas.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace ardela::members {

using data::TID;

namespace {

// between the words of a count that must stay on one line
constexpr const char* kInsecable = "\u00A0";

// Shared by the button text and the confirmation question, so that both give the same warning.
const char* const kAvertissementFixer =
    "ATTENTION : à partir de ce moment ni les reçus, ni les écritures comptables si référents ne seront "
    "plus modifiables";

// Walks the list rather than the wanted IDs, which gives the result the list's order and drops IDs
// the list does not hold. With a list of 5, 3, 8 and wanted IDs 8, 5, 9 the result is 5, 8.
std::vector<TID> Filtre(const std::vector<TRecuListe>& Liste, const std::unordered_set<TID>& Gardes)
{
    std::vector<TID> ids;
    for (const auto& recu : Liste) {
        if (Gardes.contains(recu.ID)) {
            ids.push_back(recu.ID);
        }
    }
    return ids;
}

// Looks up each ID through an index of the list and keeps the receipts that pass the test, in the
// order of the IDs. Unknown IDs are skipped, and an ID given twice comes out twice. The pointers
// lead into the list, which must outlive the result and not change meanwhile.
template <typename Test>
std::vector<const TRecuListe*> Recus(const std::vector<TRecuListe>& Liste, const std::vector<TID>& Ids,
                                     Test test)
{
    std::unordered_map<TID, const TRecuListe*> parId;
    for (const auto& recu : Liste) {
        parId.emplace(recu.ID, &recu);
    }
    std::vector<const TRecuListe*> recus;
    for (const TID id : Ids) {
        const auto trouve = parId.find(id);
        if (trouve != parId.end() && test(*trouve->second)) {
            recus.push_back(trouve->second);
        }
    }
    return recus;
}

} // namespace

// The three modes all go through Filtre, so the order of clicks or of the grid's rows has no
// effect on the result.
std::vector<TID> IdsSelection(const std::vector<TRecuListe>& Liste, TModeSelection Mode,
                              const std::vector<TID>& Affiches, const std::vector<TID>& Choisis, TID Courant)
{
    switch (Mode) {
    case TModeSelection::Tout:
        return Filtre(Liste, {Affiches.begin(), Affiches.end()});
    case TModeSelection::Multiple:
        return Filtre(Liste, {Choisis.begin(), Choisis.end()});
    case TModeSelection::Courant:
        // A focused ID of 0 or less means no row, hence an empty selection.
        return Courant > 0 ? Filtre(Liste, {Courant}) : std::vector<TID>{};
    }
    return {};
}

// The counts overlap: each receipt is either fixed or not, and apart from that may have an address
// or be marked as not to send. Three receipts, two fixed and one with an address, give Fixes 2,
// NonFixes 1, AvecEmail 1 and SansEmail 2.
TComptesSelection ComptesSelection(const std::vector<TRecuListe>& Liste, const std::vector<TID>& Ids)
{
    TComptesSelection c;
    for (const TRecuListe* recu : Recus(Liste, Ids, [](const TRecuListe&) { return true; })) {
        ++c.Total;
        ++(recu->Fixe ? c.Fixes : c.NonFixes);
        if (!recu->Email.empty()) {
            ++c.AvecEmail;
        }
        if (recu->Pasrecufiscal) {
            ++c.ANePasEnvoyer;
        }
    }
    c.SansEmail = c.Total - c.AvecEmail;
    return c;
}

std::vector<TID> IdsAFixer(const std::vector<TRecuListe>& Liste, const std::vector<TID>& Ids)
{
    std::vector<TID> ids;
    for (const TRecuListe* recu : Recus(Liste, Ids, [](const TRecuListe& r) { return !r.Fixe; })) {
        ids.push_back(recu->ID);
    }
    return ids;
}

// Each button is enabled by the count its text announces, so it is greyed out when that count is
// 0. The warnings on unfixed receipts and missing addresses appear only when there are some.
TAffichageSelection AffichageSelection(const TComptesSelection& c)
{
    const auto n = [](int valeur) { return std::to_string(valeur); };
    TAffichageSelection a;
    a.Comptes = {
        n(c.Total) + " enregistrements sélectionnés",
        "  dont " + n(c.Fixes) + " enregistrement(s)" + kInsecable + "bloqué(s)",
        "  dont " + n(c.NonFixes) + " enregistrement(s) non" + kInsecable + "bloqué(s)",
        "  dont " + n(c.AvecEmail) + " avec une adresse courriel",
        "  dont " + n(c.SansEmail) + " sans adresse courriel",
        "  dont " + n(c.ANePasEnvoyer) + " cerfa à ne pas envoyer",
    };
    a.Fixer = {"\"FIXER\" les " + n(c.NonFixes) + " reçus fiscaux sélectionnés qui ne le sont pas.\r" +
                   kAvertissementFixer,
               c.NonFixes > 0};
    a.Imprimer.Texte = "\"IMPRIMER\" les " + n(c.Total) + " reçus fiscaux sélectionnés.\r";
    if (c.NonFixes > 0) {
        a.Imprimer.Texte += "ATTENTION les " + n(c.NonFixes) +
                            " reçus fiscaux non \"Fixé(s)\" seront barrés avec la mention \"Cerfa non "
                            "valide ...\"\r";
    }
    a.Imprimer.Actif = c.Total > 0;
    a.Envoyer.Texte = "\"ENVOYER PAR COURRIEL\" les " + n(c.AvecEmail) + " reçus fiscaux sélectionnés.\r";
    if (c.SansEmail > 0) {
        a.Envoyer.Texte += "ATTENTION les " + n(c.SansEmail) +
                           " autre reçus fiscaux (sans courriel), vous serons envoyés par mail pour être "
                           "imprimés";
    }
    a.Envoyer.Actif = c.AvecEmail > 0;
    return a;
}

std::string QuestionFixer(int NonFixes)
{
    return "Vous allez \"Fixer\" les " + std::to_string(NonFixes) +
           " reçus fiscaux sélectionnés qui ne le sont pas.\r" + kAvertissementFixer +
           "\rVoulez-vous continuer?";
}

} // namespace ardela::members
