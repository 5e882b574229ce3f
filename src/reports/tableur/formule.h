#pragma once

// The formulas of the user spreadsheets: the value of a cell, the reference of a cell or a range,
// the parsed formula and its evaluation. A formula reads the other cells through the context it
// is evaluated in and calls its functions by name from the function table of the workbook.
// Numbers are the spreadsheet's doubles; the functions that read amounts give them in units.

#include "foundation/errors/error.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ardela::reports {

// A formula that cannot be read, a workbook file that cannot be read or written.
class ETableur : public foundation::Error {
public:
    using foundation::Error::Error;
};

// Codes of ETableur.
inline constexpr int kErreurSyntaxe = 1;
inline constexpr int kErreurFichier = 2;

// The spreadsheet's error values, written as a spreadsheet shows them.
enum class CodeErreur { Nul, Div0, Valeur, Ref, Nom, Num, NA };
const char* TexteErreur(CodeErreur code);
std::optional<CodeErreur> ErreurDuTexte(std::string_view texte);

class ValeurCellule {
public:
    enum class Genre { Vide, Nombre, Texte, Booleen, Erreur };

    ValeurCellule() = default;
    static ValeurCellule DuNombre(double nombre);
    static ValeurCellule DuTexte(std::string texte);
    static ValeurCellule DuBooleen(bool valeur);
    static ValeurCellule DeLErreur(CodeErreur code);

    Genre Type() const { return genre_; }
    bool EstErreur() const { return genre_ == Genre::Erreur; }
    double Nombre() const { return nombre_; }
    const std::string& Texte() const { return texte_; }
    bool Booleen() const { return nombre_ != 0; }
    CodeErreur Erreur() const { return erreur_; }

    // The value as a function parameter that takes text: a number without needless digits and
    // with "." as the decimal separator, "VRAI"/"FAUX", an empty text for an empty cell.
    std::string CommeTexte() const;
    friend bool operator==(const ValeurCellule&, const ValeurCellule&) = default;

private:
    Genre genre_ = Genre::Vide;
    double nombre_ = 0;
    std::string texte_;
    CodeErreur erreur_ = CodeErreur::Valeur;
};

// The shortest text of a number that reads back the same, "." as the decimal separator.
std::string TexteNombre(double nombre);

// A cell of a sheet, from 0; the sheet's name is empty for the formula's own sheet.
struct RefCellule {
    std::string Feuille;
    int Ligne = 0;
    int Colonne = 0;
    bool LigneAbsolue = false;
    bool ColonneAbsolue = false;
    friend bool operator==(const RefCellule&, const RefCellule&) = default;
};

// The limits of a sheet, those of the usual workbook format.
inline constexpr int kLignesMax = 1048576;
inline constexpr int kColonnesMax = 16384;
// The longest text of a cell, in characters.
inline constexpr std::size_t kTexteCelluleMax = 32767;

// "A" for 0, "AA" for 26.
std::string NomColonne(int colonne);
// "B3" for line 2, column 1, with "$" before the absolute parts.
std::string TexteReference(const RefCellule& ref);
// Reads "B3", "$B$3" (no sheet); none for anything else or beyond the limits.
std::optional<RefCellule> LitReference(std::string_view texte);

// A rectangle of cells, both corners included, of one sheet.
struct Plage {
    RefCellule Debut;
    RefCellule Fin;
};
// Reads "A1:C4", "A1" (one cell) and either with a sheet "Feuil1!A1:C4", "'Mon budget'!A1".
std::optional<Plage> LitPlage(std::string_view texte);
std::string TextePlage(const Plage& plage);

class Formule;
class ContexteFormule;

// What a function receives: its parameters, evaluated when it asks for them (so that an "IF"
// evaluates only the branch it takes).
class AppelFonction {
public:
    AppelFonction(const std::vector<std::unique_ptr<struct Noeud>>& arguments, ContexteFormule& contexte);
    std::size_t Nombre() const { return arguments_.size(); }
    // One value: a range gives its first cell.
    ValeurCellule Valeur(std::size_t index) const;
    // Every value of the parameter: a range's cells in rows (empty cells left out), or the one
    // value; `depuisPlage` tells whether they came from a range.
    std::vector<ValeurCellule> Valeurs(std::size_t index, bool& depuisPlage) const;

private:
    const std::vector<std::unique_ptr<Noeud>>& arguments_;
    ContexteFormule& contexte_;
};

using Fonction = std::function<ValeurCellule(const AppelFonction&)>;

// The functions that formulas call, by name without regard to case: the usual ones from the
// start, and those a screen adds for its base.
class RepertoireFonctions {
public:
    RepertoireFonctions();
    void Enregistre(const std::string& nom, Fonction fonction);
    void Retire(const std::string& nom);
    const Fonction* Trouve(std::string_view nom) const;

private:
    std::map<std::string, Fonction> fonctions_;
};

// Where a formula reads the cells and finds its functions.
class ContexteFormule {
public:
    virtual ~ContexteFormule() = default;
    virtual ValeurCellule Cellule(const RefCellule& ref) = 0;
    // The non-empty cells of the range, in rows; the error #REF! for an unknown sheet.
    virtual std::vector<ValeurCellule> Cellules(const Plage& plage) = 0;
    virtual const Fonction* TrouveFonction(std::string_view nom) = 0;
};

// The tree of a formula.
struct Noeud {
    enum class Genre { Constante, Reference, Plage, Unaire, Binaire, Pourcent, Appel };
    Genre Type = Genre::Constante;
    ValeurCellule Valeur;
    Plage Zone;            // a reference uses Zone.Debut
    std::string Operateur; // "+", "-", "*", "/", "^", "&", "=", "<>", "<", ">", "<=", ">="
    std::string Nom;       // of the function, as the canonical name
    std::vector<std::unique_ptr<Noeud>> Enfants;
};

class Formule {
public:
    // The text with or without its leading "="; ETableur (kErreurSyntaxe) when it cannot be read.
    static Formule Lit(std::string_view texte);

    ValeurCellule Evalue(ContexteFormule& contexte) const;
    // The text with its "=", functions by their canonical names, "," between parameters.
    std::string Texte() const;
    // The same formula moved by that many lines and columns: its relative references follow.
    Formule Decale(int lignes, int colonnes) const;
    // The ranges and cells it reads.
    std::vector<Plage> Zones() const;

private:
    std::unique_ptr<Noeud> racine_;
};

// The text that a person types into a cell, as its value: a formula after "=", a number with
// "," or "." as the decimal separator (spaces between thousands), VRAI/FAUX, else the text;
// a leading "'" keeps the rest as text.
ValeurCellule LitSaisie(std::string_view saisie);

// Evaluation helpers for the functions of other units.
std::optional<double> EnNombre(const ValeurCellule& valeur);

} // namespace ardela::reports
