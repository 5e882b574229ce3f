/*
 * Builds the donation tree in two stages: LignesDonPersonne and ReglesDeLaBase read the base, then
 * ArbreDons and ArbreDonsFamille turn plain lines and rules into nodes without touching it.
 * ArbreDons makes a single pass over lines that must already be sorted. It opens a year node when
 * the civil year changes and writes that node's text only on closing it, once the total is known.
 * The family tree runs the same pass once per root.
 */
#include "members/ecrans/arbre_dons.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_vue.h"
#include "data/model/records_accounting.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/format.h"
#include "foundation/text/trim.h"
#include "members/gestion/contexte_membres.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/setting_base.h"
#include "session/roles/role_comptable.h"

#include <algorithm>
#include <cmath>
#include <set>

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
    // Protects both divisions. The first year, or one that follows a total of 0, shows no ratio,
    // and a share of 0 drops the plain ratio as well.
    if (avant != 0 && Regles.PourcentageGeneration != 0) {
        // With 600 this year, 1000 the year before and a share of 50, the projection is 600 * 100
        // / (1000 * 50) * 100 = 120 and the plain ratio 60, so the text ends with "| 120 % | 60
        // %)".
        if (an == Regles.AnneeExercice) {
            texte += " | " + TextePourcentage(courant * 100 / (avant * Regles.PourcentageGeneration) * 100);
        }
        texte += " | " + TextePourcentage(courant * 100 / avant);
    }
    annee.Texte = texte + ")";
    // The next year node is compared with this total. It is the last year that had lines, which
    // need not be the calendar year just before.
    precedent = total;
}

} // namespace

ReglesArbreDons ReglesDeLaBase(session::IBaseComptable& Base)
{
    ReglesArbreDons regles;
    regles.AnneeExercice = static_cast<int>(Base.AnneeExercice());
    regles.PourcentageGeneration = static_cast<int>(std::llround(Base.GetPourcentageDerniereGeneration()));
    // Without a settings base both lists stay empty.
    if (auto* reglages = Base.BaseParametrageServeur()) {
        reglages->GetConstanteSerieListObject(1, regles.Formes);
        reglages->GetConstanteSerieListObject(2, regles.Natures);
    }
    return regles;
}

std::vector<LigneDon> LignesDonPersonne(session::IBaseComptable& Base, data::TID Personne)
{
    auto& contexte = Base.ContexteUtilisateur().ContexteComptable();
    std::set<std::string> recus;
    // Without an official chart of accounts the set stays empty, so every entry is skipped below
    // and the result is empty.
    if (const auto* plan = contexte.PlanComptableOfficiel()) {
        const auto comptes =
            data::CreateView(Base.Connection(),
                             "SELECT Numero FROM " + NomTable(*plan) + " WHERE " +
                                 contexte.GetPlanComptableOfficielWhere(true) + " AND (Cerfa=:cerfa)",
                             {foundation::Value(true)});
        for (int i = 0; i < comptes->RecordCount(); ++i) {
            recus.insert(comptes->CellAt(i, 0).ToTextOr(""));
        }
    }
    std::vector<LigneDon> lignes;
    // ArbreDons relies on this order to get one node per year.
    for (const auto& s : Base.RestClient().RetrieveRows<data::TSQLSaisie>(
             "Adherent=? ORDER BY Exercice,DateOperation", {foundation::Value(Personne)})) {
        const std::string compte = s.CodeArticle;
        if (!recus.contains(compte)) {
            continue;
        }
        lignes.push_back(LigneDon{.DateOperation = s.DateOperation,
                                  .Montant = s.Montant,
                                  .Libelle = s.Libelle,
                                  .Compte = compte,
                                  .FormeDon = static_cast<std::int64_t>(s.FormeDon),
                                  .NatureDon = static_cast<std::int64_t>(s.NatureDon),
                                  .NumCerfa = s.NumCerfa.value_or(0),
                                  .NumeroLigneSaisie = s.ID,
                                  .Exercice = s.Exercice.value});
    }
    return lignes;
}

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
        // Grouping follows the date and not Exercice, so a fiscal year that runs over two civil
        // years is split between two nodes.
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
        // The number is repeated on the child nodes, so each of them leads to the same entry as
        // its donation.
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
        // No further line comes to close the last year, so it gets its text here.
        FermeAnnee(annees.back(), an, total, precedent, Regles);
    }
    return annees;
}

std::vector<NoeudDon> ArbreDonsFamille(const std::string& Intitule,
                                       const std::vector<DonateurFamille>& Personnes,
                                       const ReglesArbreDons& Regles)
{
    ReglesArbreDons regles = Regles;
    regles.Famille = true;
    std::vector<NoeudDon> racines;
    std::vector<LigneDon> famille;
    for (const auto& p : Personnes) {
        if (p.Lignes.empty()) {
            continue;
        }
        if (p.CerfaFamille) {
            // Pooled until every person has been read, because the shared root needs all their
            // lines at once.
            famille.insert(famille.end(), p.Lignes.begin(), p.Lignes.end());
            continue;
        }
        std::string nom;
        for (const std::string* partie : {&p.Titre, &p.Prenom, &p.Nom}) {
            if (!partie->empty()) {
                nom += " " + *partie;
            }
        }
        racines.push_back({foundation::Trim(nom), std::nullopt, ArbreDons(p.Lignes, regles)});
    }
    if (!famille.empty()) {
        // Each person's lines come sorted, but joined end to end they are not. ArbreDons opens a
        // node at each change of year, so two members giving in 2022 and 2023 would yield 2022,
        // 2023, 2022, 2023. The stable sort keeps the persons' order among donations of the same
        // day.
        std::ranges::stable_sort(famille, [](const LigneDon& a, const LigneDon& b) {
            return a.Exercice != b.Exercice ? a.Exercice < b.Exercice : a.DateOperation < b.DateOperation;
        });
        racines.push_back({Intitule, std::nullopt, ArbreDons(famille, regles)});
    }
    return racines;
}

} // namespace ardela::members
