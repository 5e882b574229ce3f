/*
 * Holds the cells of a workbook, turns typed text into values and formulas, computes the formulas
 * and gives the text to show. Each sheet keeps a sparse map ordered by row then column, where a
 * missing key reads as an empty cell. Typing only parses: a formula's value waits for Recalcule,
 * which goes through all the sheets and evaluates formulas after the ones they read. Formulas
 * reach cells through a context that resolves sheet names, and the display reads stored values
 * without computing anything.
 */
#include "reports/tableur/classeur.h"

#include "foundation/core/format_settings.h"
#include "foundation/format/format.h"
#include "foundation/text/text_case.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <tuple>

namespace ardela::reports {

namespace {

using Cle = std::pair<int, int>;
using CleClasseur = std::tuple<std::size_t, int, int>;

// The non-empty cells of a rectangle of one sheet, in rows, without visiting its empty part.
template <class Action>
void ParcourtZone(const std::map<Cle, Cellule>& cellules, const Plage& zone, Action action)
{
    // The corners may come in any order, so they are sorted first.
    const int l1 = std::min(zone.Debut.Ligne, zone.Fin.Ligne);
    const int l2 = std::max(zone.Debut.Ligne, zone.Fin.Ligne);
    const int c1 = std::min(zone.Debut.Colonne, zone.Fin.Colonne);
    const int c2 = std::max(zone.Debut.Colonne, zone.Fin.Colonne);
    auto it = cellules.lower_bound({l1, c1});
    while (it != cellules.end() && it->first.first <= l2) {
        // Both jumps rely on the row-then-column order and always move forward. For rows 0 to 2
        // and columns 1 to 2, a cell at (0, 5) leads to the first key from (1, 1) on, and a cell
        // at (1, 0) to the first from (1, 1) on.
        if (it->first.second < c1) {
            it = cellules.lower_bound({it->first.first, c1});
            continue;
        }
        if (it->first.second > c2) {
            it = cellules.lower_bound({it->first.first + 1, c1});
            continue;
        }
        // The action must not erase the cell it is given: the iterator still has to step past it.
        action(it->first, it->second);
        ++it;
    }
}

// What a formula sees of the workbook while it is evaluated. feuilleCourante must be set to the
// formula's own sheet before each evaluation, since references without a sheet name resolve
// against it.
class ContexteClasseur : public ContexteFormule {
public:
    ContexteClasseur(Classeur& classeur, const RepertoireFonctions& fonctions)
        : classeur_(classeur), fonctions_(fonctions)
    {}

    std::size_t feuilleCourante = 0;

    const Feuille* FeuilleDe(const RefCellule& ref)
    {
        if (ref.Feuille.empty()) {
            return &classeur_.FeuilleNumero(feuilleCourante);
        }
        return classeur_.TrouveFeuille(ref.Feuille);
    }

    ValeurCellule Cellule(const RefCellule& ref) override
    {
        const Feuille* f = FeuilleDe(ref);
        if (f == nullptr) {
            return ValeurCellule::DeLErreur(CodeErreur::Ref);
        }
        // A cell absent from the map gives an empty value, while an unknown sheet above gives a
        // Ref error.
        const auto* c = f->Trouve(ref.Ligne, ref.Colonne);
        return c != nullptr ? c->Valeur : ValeurCellule();
    }

    // The sheet comes from the first corner alone. Empty cells are left out, so the result can be
    // shorter than the range and a value's index says nothing of its position.
    std::vector<ValeurCellule> Cellules(const Plage& plage) override
    {
        const Feuille* f = FeuilleDe(plage.Debut);
        if (f == nullptr) {
            return {ValeurCellule::DeLErreur(CodeErreur::Ref)};
        }
        std::vector<ValeurCellule> valeurs;
        ParcourtZone(f->Cellules(), plage, [&](const Cle&, const reports::Cellule& c) {
            if (c.Valeur.Type() != ValeurCellule::Genre::Vide) {
                valeurs.push_back(c.Valeur);
            }
        });
        return valeurs;
    }

    const Fonction* TrouveFonction(std::string_view nom) override { return fonctions_.Trouve(nom); }

private:
    Classeur& classeur_;
    const RepertoireFonctions& fonctions_;
};

// Ten significant digits hide binary rounding: 0.1 + 0.2 gives "0,3". From eleven integer digits
// on, %g turns to an exponent: 12345678901 gives "1,23456789e+10".
std::string NombreStandard(double x)
{
    char tampon[64];
    std::snprintf(tampon, sizeof tampon, "%.10g", x);
    std::string t = tampon;
    std::replace(t.begin(), t.end(), '.', ',');
    return t;
}

} // namespace

const Cellule* Feuille::Trouve(int ligne, int colonne) const
{
    const auto it = cellules_.find({ligne, colonne});
    return it == cellules_.end() ? nullptr : &it->second;
}

void Feuille::SetSaisie(int ligne, int colonne, const std::string& saisie)
{
    // This creates the cell when it is missing; the end of the method removes it again if nothing
    // is worth keeping.
    auto& c = cellules_[{ligne, colonne}];
    c.Saisie = saisie;
    c.Calcul.reset();
    if (c.EstFormule()) {
        try {
            c.Calcul = std::make_shared<const Formule>(Formule::Lit(saisie));
            c.Valeur = {};
        } catch (const ETableur&) {
            // The typed text stays in Saisie for correction. With Calcul null, Recalcule skips the
            // cell and this error remains until the next input.
            c.Valeur = ValeurCellule::DeLErreur(CodeErreur::Nom);
        }
    } else {
        c.Valeur = LitSaisie(saisie);
    }
    // A cell with neither input nor format leaves the map, so it no longer counts in DerniereLigne
    // or DerniereColonne. The reference c is dead after the erase.
    if (saisie.empty() && c.Format == FormatCellule{}) {
        cellules_.erase({ligne, colonne});
    }
}

// Stores a value already known, with its formula if there is one, and derives the text that would
// be typed for it.
void Feuille::SetValeur(int ligne, int colonne, const ValeurCellule& valeur, const std::string& formule)
{
    if (!formule.empty()) {
        SetSaisie(ligne, colonne, formule.front() == '=' ? formule : "=" + formule);
        // The given value replaces what SetSaisie left, so it shows until the next Recalcule. If
        // the formula did not parse, it also replaces the Nom error, and Recalcule leaves it
        // alone.
        cellules_[{ligne, colonne}].Valeur = valeur;
        return;
    }
    auto& c = cellules_[{ligne, colonne}];
    c.Calcul.reset();
    c.Valeur = valeur;
    switch (valeur.Type()) {
    case ValeurCellule::Genre::Texte:
        // a text that would read as something else keeps its quote
        c.Saisie = LitSaisie(valeur.Texte()) == valeur && (valeur.Texte().empty() || valeur.Texte()[0] != '=')
                       ? valeur.Texte()
                       : "'" + valeur.Texte();
        break;
    case ValeurCellule::Genre::Nombre: {
        std::string t = TexteNombre(valeur.Nombre());
        // Typed numbers use the decimal comma, so 1.5 is kept as "1,5".
        std::replace(t.begin(), t.end(), '.', ',');
        c.Saisie = t;
        break;
    }
    case ValeurCellule::Genre::Booleen:
        c.Saisie = valeur.Booleen() ? "VRAI" : "FAUX";
        break;
    case ValeurCellule::Genre::Erreur:
        c.Saisie = TexteErreur(valeur.Erreur());
        break;
    case ValeurCellule::Genre::Vide:
        c.Saisie.clear();
        break;
    }
}

// Changes the look only, not the input or the value. A default format never creates a cell, and it
// removes one that has no input, which keeps the map sparse.
void Feuille::SetFormat(int ligne, int colonne, const FormatCellule& format)
{
    auto it = cellules_.find({ligne, colonne});
    if (it == cellules_.end()) {
        if (format == FormatCellule{}) {
            return;
        }
        it = cellules_.emplace(Cle{ligne, colonne}, Cellule{}).first;
    }
    it->second.Format = format;
    if (it->second.Saisie.empty() && format == FormatCellule{}) {
        cellules_.erase(it);
    }
}

FormatCellule Feuille::Format(int ligne, int colonne) const
{
    const auto* c = Trouve(ligne, colonne);
    return c != nullptr ? c->Format : FormatCellule{};
}

// The last key has the highest row; -1 means an empty sheet. Cells that hold only a format count
// too.
int Feuille::DerniereLigne() const
{
    return cellules_.empty() ? -1 : cellules_.rbegin()->first.first;
}

// Keys are sorted by row first, so the widest column can be anywhere and the whole map is read.
int Feuille::DerniereColonne() const
{
    int colonne = -1;
    for (const auto& [cle, c] : cellules_) {
        colonne = std::max(colonne, cle.second);
    }
    return colonne;
}

// No value means that no width was set for this column.
std::optional<double> Feuille::LargeurColonne(int colonne) const
{
    const auto it = largeurs_.find(colonne);
    return it == largeurs_.end() ? std::nullopt : std::optional<double>(it->second);
}

void Feuille::SetLargeurColonne(int colonne, double largeur)
{
    largeurs_[colonne] = largeur;
}

Classeur::Classeur()
{
    Nouveau();
}

// Destroys the former sheets, so pointers and references to them must be dropped before the call.
void Classeur::Nouveau()
{
    feuilles_.clear();
    AjouteFeuille("Feuille1");
}

Feuille* Classeur::TrouveFeuille(std::string_view nom)
{
    for (auto& f : feuilles_) {
        if (foundation::SameText(f->Nom(), nom)) {
            return f.get();
        }
    }
    return nullptr;
}

const Feuille* Classeur::TrouveFeuille(std::string_view nom) const
{
    // The cast is sound because the other overload changes nothing.
    return const_cast<Classeur*>(this)->TrouveFeuille(nom);
}

Feuille& Classeur::AjouteFeuille(const std::string& nom)
{
    // Lookups stop at the first match, so a second sheet of the same name could not be reached by
    // name.
    if (nom.empty() || TrouveFeuille(nom) != nullptr) {
        throw ETableur("Nom de feuille vide ou déjà pris : \"" + nom + "\"", kErreurFichier);
    }
    // Each sheet has its own allocation, so the returned reference survives later additions.
    feuilles_.push_back(std::make_unique<Feuille>(nom));
    return *feuilles_.back();
}

// Evaluates each compiled formula once, dependencies first, across all sheets. The cells
// themselves are neither added nor removed here, only their values change, so references into the
// maps hold throughout.
void Classeur::Recalcule(const RepertoireFonctions& fonctions)
{
    ContexteClasseur contexte(*this, fonctions);
    enum class Etat : std::uint8_t { AFaire, EnCours, Fait };
    std::map<CleClasseur, Etat> etats;
    std::set<CleClasseur> boucles;
    for (std::size_t f = 0; f < feuilles_.size(); ++f) {
        for (const auto& [cle, c] : feuilles_[f]->Cellules()) {
            // Constants and formulas that did not parse have no Calcul and keep their value.
            if (c.Calcul) {
                etats[{f, cle.first, cle.second}] = Etat::AFaire;
            }
        }
    }
    const auto indexFeuille = [&](std::size_t courante,
                                  const std::string& nom) -> std::optional<std::size_t> {
        if (nom.empty()) {
            return courante;
        }
        for (std::size_t f = 0; f < feuilles_.size(); ++f) {
            if (foundation::SameText(feuilles_[f]->Nom(), nom)) {
                return f;
            }
        }
        return std::nullopt;
    };
    // the formulas that a formula reads
    const auto dependances = [&](const CleClasseur& cle) {
        std::vector<CleClasseur> deps;
        const auto& [f, l, c] = cle;
        const auto& cellule = feuilles_[f]->Cellules().at({l, c});
        for (const auto& zone : cellule.Calcul->Zones()) {
            const auto cible = indexFeuille(f, zone.Debut.Feuille);
            // An unknown sheet gives nothing to wait for; the context answers Ref when the formula
            // is evaluated.
            if (!cible) {
                continue;
            }
            ParcourtZone(feuilles_[*cible]->Cellules(), zone, [&](const Cle& k, const Cellule& d) {
                if (d.Calcul) {
                    deps.emplace_back(*cible, k.first, k.second);
                }
            });
        }
        return deps;
    };
    const auto evalue = [&](const CleClasseur& cle) {
        const auto& [f, l, c] = cle;
        auto& cellule = feuilles_[f]->CellulesModifiables().at({l, c});
        contexte.feuilleCourante = f;
        // A formula on a loop is not evaluated, it takes Ref directly. One that merely reads the
        // loop is evaluated as usual and finds that error in the cell it reads.
        cellule.Valeur = boucles.count(cle) != 0 ? ValeurCellule::DeLErreur(CodeErreur::Ref)
                                                 : cellule.Calcul->Evalue(contexte);
    };
    // depth first without recursion: a long column of running totals is a long chain
    struct Cadre {
        CleClasseur Cle;
        std::vector<CleClasseur> Deps;
        // Index of the next dependency to look at, which lets a formula resume where it stopped
        // once the one above it is done.
        std::size_t Suivante = 0;
    };
    for (auto& [depart, etat] : etats) {
        if (etat != Etat::AFaire) {
            continue;
        }
        std::vector<Cadre> pile;
        pile.push_back({depart, dependances(depart)});
        etats[depart] = Etat::EnCours;
        while (!pile.empty()) {
            // The push_back below can move the frames, so this reference is fetched again at each
            // turn and not used after a push.
            auto& haut = pile.back();
            if (haut.Suivante < haut.Deps.size()) {
                // The index advances before the push, so the same dependency is not taken twice. A
                // formula that lists a cell again finds it Fait and moves on.
                const CleClasseur d = haut.Deps[haut.Suivante++];
                const Etat e = etats[d];
                if (e == Etat::AFaire) {
                    etats[d] = Etat::EnCours;
                    auto deps = dependances(d);
                    pile.push_back({d, std::move(deps)});
                } else if (e == Etat::EnCours) {
                    // a loop: every formula on it from that one up
                    for (auto it = pile.rbegin(); it != pile.rend(); ++it) {
                        // With A1 reading B1, B1 reading C1 and C1 reading B1, the stack is A1,
                        // B1, C1 when B1 is met again. C1 and B1 are marked, A1 is not. A formula
                        // that reads itself marks just itself.
                        boucles.insert(it->Cle);
                        if (it->Cle == d) {
                            break;
                        }
                    }
                }
                continue;
            }
            // All dependencies have been looked at, so their values are ready, except those still
            // open on a loop, which this formula does not read since it is marked.
            evalue(haut.Cle);
            etats[haut.Cle] = Etat::Fait;
            pile.pop_back();
        }
    }
}

std::string Classeur::TexteAffiche(const Feuille& feuille, const Cellule& cellule)
{
    if (feuille.AfficheFormules && cellule.EstFormule()) {
        return cellule.Saisie;
    }
    const auto& v = cellule.Valeur;
    switch (v.Type()) {
    case ValeurCellule::Genre::Vide:
        return {};
    case ValeurCellule::Genre::Texte:
        return v.Texte();
    case ValeurCellule::Genre::Booleen:
        return v.Booleen() ? "VRAI" : "FAUX";
    case ValeurCellule::Genre::Erreur:
        return TexteErreur(v.Erreur());
    case ValeurCellule::Genre::Nombre:
        break;
    }
    // The test is on the stored value, not the rounded text: 0.001 is still formatted when zeros
    // are hidden.
    if (v.Nombre() == 0 && !feuille.AfficheZeros) {
        return {};
    }
    const auto& francais = foundation::FrenchFormatSettings();
    switch (cellule.Format.Nombre) {
    case FormatNombre::Nombre:
        return foundation::FormatFloat("#,##0.00", v.Nombre(), francais);
    case FormatNombre::Monetaire:
        return foundation::FormatFloat("#,##0.00", v.Nombre(), francais) + " \xE2\x82\xAC";
    case FormatNombre::Standard:
        break;
    }
    return NombreStandard(v.Nombre());
}

} // namespace ardela::reports
