#include "members/ecrans/arbre_dons.h"

#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/format.h"
#include "foundation/text/trim.h"

#include <cmath>

namespace ardela::members {

namespace {

std::string Montant(foundation::Money m, const char* picture)
{
    return foundation::Trim(foundation::FormatCurr(picture, m, foundation::FrenchFormatSettings()));
}

// Closes the year: its total, then against the previous year's total the projection of the
// current year (the previous year scaled to the share generated) and the plain ratio.
void FermeAnnee(NoeudDon& annee, int an, foundation::Money total, foundation::Money& precedent,
                const ReglesArbreDons& Regles)
{
    std::string texte = std::to_string(an) + " (" + Montant(total, "# ### ### ##0.00 €");
    const double courant = total.ToDouble();
    const double avant = precedent.ToDouble();
    if (avant != 0 && Regles.PourcentageGeneration != 0) {
        if (an == Regles.AnneeExercice) {
            texte += " | " + TextePourcentage(courant * 100 / (avant * Regles.PourcentageGeneration) * 100);
        }
        texte += " | " + TextePourcentage(courant * 100 / avant);
    }
    annee.Texte = texte + ")";
    precedent = total;
}

} // namespace

std::string TextePourcentage(double Valeur)
{
    return std::to_string(std::llround(Valeur)) + " %";
}

std::vector<NoeudDon> ArbreDons(const std::vector<LigneDon>& Lignes, const ReglesArbreDons& Regles)
{
    std::vector<NoeudDon> annees;
    foundation::Money total;
    foundation::Money precedent;
    int an = 0;
    for (const auto& ligne : Lignes) {
        const int civile = foundation::YearOf(ligne.DateOperation);
        if (annees.empty() || civile != an) {
            if (!annees.empty()) {
                FermeAnnee(annees.back(), an, total, precedent, Regles);
            }
            annees.push_back(NoeudDon{.Texte = {}, .Numero = NoeudDon::kAnnee, .Enfants = {}});
            an = civile;
            total = {};
        }
        NoeudDon noeud;
        noeud.Texte = foundation::FormatDateTime("dd/mm/yyyy", ligne.DateOperation,
                                                 foundation::FrenchFormatSettings()) +
                      " (" + Montant(ligne.Montant, "# ### ### ##0.00") + " €)";
        if (!Regles.Famille && ligne.NumCerfa > 0) {
            noeud.Texte += " - cerfa émis";
        }
        const bool courante = !Regles.Famille && civile == Regles.AnneeExercice;
        const std::optional<data::TID> numero =
            courante ? std::optional<data::TID>(ligne.NumeroLigneSaisie) : std::nullopt;
        noeud.Numero = numero;
        noeud.Enfants.push_back({ligne.Libelle, numero, {}});
        noeud.Enfants.push_back({"Sur le compte " + ligne.Compte, numero, {}});
        if (courante || Regles.Famille) {
            noeud.Enfants.push_back(
                {session::TSQLParametre::GetTexteFromObjetListe(Regles.Formes, ligne.FormeDon) + " - " +
                     session::TSQLParametre::GetTexteFromObjetListe(Regles.Natures, ligne.NatureDon),
                 numero,
                 {}});
        }
        annees.back().Enfants.push_back(std::move(noeud));
        total += ligne.Montant;
    }
    if (!annees.empty()) {
        FermeAnnee(annees.back(), an, total, precedent, Regles);
    }
    return annees;
}

} // namespace ardela::members
