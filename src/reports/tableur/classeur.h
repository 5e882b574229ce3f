#pragma once

// A workbook of the user spreadsheets: its sheets, their cells with what was typed, the value
// the last recalculation gave and the format, the column widths and the print area. The
// recalculation evaluates every formula after those it reads, and marks a loop of references.

#include "reports/tableur/formule.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ardela::reports {

enum class FormatNombre { Standard, Nombre, Monetaire };
enum class Alignement { Standard, Gauche, Centre, Droite };

struct FormatCellule {
    FormatNombre Nombre = FormatNombre::Standard;
    bool Gras = false;
    Alignement Aligne = Alignement::Standard;
    friend bool operator==(const FormatCellule&, const FormatCellule&) = default;
};

struct Cellule {
    // What was typed: a formula with its "=", or the value as text. The value of a constant is
    // read from it once, when it is set.
    std::string Saisie;
    ValeurCellule Valeur;
    FormatCellule Format;
    // The parsed formula; none for a constant. A formula that cannot be read keeps its text and
    // shows #NAME?.
    std::shared_ptr<const Formule> Calcul;
    bool EstFormule() const { return !Saisie.empty() && Saisie.front() == '='; }
};

class Feuille {
public:
    explicit Feuille(std::string nom) : nom_(std::move(nom)) {}

    const std::string& Nom() const { return nom_; }
    void Renomme(std::string nom) { nom_ = std::move(nom); }

    // None when the cell holds nothing.
    const Cellule* Trouve(int ligne, int colonne) const;
    // Sets what was typed (an empty text with the standard format removes the cell).
    void SetSaisie(int ligne, int colonne, const std::string& saisie);
    // Sets a value read from a file as it is, with the formula that gave it (empty: none).
    void SetValeur(int ligne, int colonne, const ValeurCellule& valeur, const std::string& formule = {});
    void SetFormat(int ligne, int colonne, const FormatCellule& format);
    FormatCellule Format(int ligne, int colonne) const;

    // The cells by (line, column), in rows.
    const std::map<std::pair<int, int>, Cellule>& Cellules() const { return cellules_; }
    std::map<std::pair<int, int>, Cellule>& CellulesModifiables() { return cellules_; }
    // The last line and column that hold a cell; -1 when the sheet is empty.
    int DerniereLigne() const;
    int DerniereColonne() const;

    // Widths in characters, as the workbook files keep them; none: the default width.
    std::optional<double> LargeurColonne(int colonne) const;
    void SetLargeurColonne(int colonne, double largeur);
    const std::map<int, double>& Largeurs() const { return largeurs_; }

    const std::optional<Plage>& ZoneImpression() const { return zoneImpression_; }
    void SetZoneImpression(std::optional<Plage> zone) { zoneImpression_ = std::move(zone); }

    bool AfficheFormules = false;
    bool AfficheZeros = true;

private:
    std::string nom_;
    std::map<std::pair<int, int>, Cellule> cellules_;
    std::map<int, double> largeurs_;
    std::optional<Plage> zoneImpression_;
};

class Classeur {
public:
    Classeur();

    // Empties the workbook to one empty sheet "Feuille1".
    void Nouveau();
    std::size_t NombreFeuilles() const { return feuilles_.size(); }
    Feuille& FeuilleNumero(std::size_t index) { return *feuilles_.at(index); }
    const Feuille& FeuilleNumero(std::size_t index) const { return *feuilles_.at(index); }
    // By name without regard to case; none when there is no such sheet.
    Feuille* TrouveFeuille(std::string_view nom);
    const Feuille* TrouveFeuille(std::string_view nom) const;
    // A new sheet at the end; ETableur when the name is taken or empty.
    Feuille& AjouteFeuille(const std::string& nom);
    void RetireFeuilles() { feuilles_.clear(); }

    // Evaluates every formula with those functions; the values of the constants stay.
    void Recalcule(const RepertoireFonctions& fonctions);

    // The text a cell shows: the value by its format (French separators), or the formula when
    // the sheet shows formulas; zeros are blank when the sheet hides them.
    static std::string TexteAffiche(const Feuille& feuille, const Cellule& cellule);

private:
    std::vector<std::unique_ptr<Feuille>> feuilles_;
};

} // namespace ardela::reports
