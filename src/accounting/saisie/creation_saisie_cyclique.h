#pragma once

// The entries made from the forecast lines: their occurrences in a period that no entry was made
// for yet, the kind of entry each becomes, one at a time or grouped into one multi-line entry,
// and the forecast lines marked up to the last occurrence made, all in one transaction.

#include "foundation/core/date_time.h"
#include "foundation/core/money.h"
#include "foundation/errors/error.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ardela::data {
class TSQLPrevisionnel;
}

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

// A grouping that cannot be made: the run stops and nothing is written.
class ECreationCyclique : public foundation::Error {
public:
    using Error::Error;
};

// The kinds of entry, by the number the generation window gives them.
enum TKindCyclique : int {
    kcAucun = 0,
    kcRecette = 1,
    kcDepense = 2,
    kcVentilationRecettes = 3,
    kcVentilationDepenses = 4,
    kcBordereau = 5,
    kcFacture = 6,
    kcDevis = 7,
    kcOD = 8,
    kcMultiUnique = 9,
    kcNonCree = 10,
};
// The text of a kind in the "Mode" column; the kind of a text, compared without regard to case
// (any other text: kcAucun).
std::string TexteMode(int Kind);
int KindMode(const std::string& Mode);
// The texts offered in the "Mode" column, kinds 1 to 9.
std::vector<std::string> TextesModes();

// One occurrence of a forecast line.
struct TOccurrence {
    bool Coche = true;
    foundation::TDateTime Date;
    std::string Libelle;
    std::int64_t NumPrevisionnel = 0;
    std::string Mode;
    foundation::Money Montant;
    std::string Compte;
    std::string ContrePartie;
    std::string LibelleCompte;
    std::string CompteInterne;
    std::string Libre;
    bool Mutualise = false;
};

// The occurrences in [Debut, Fin] after each line's last entry made, ticked, in line order;
// every occurrence counts, however many the period holds.
std::vector<TOccurrence> ChargeOccurrences(const std::vector<data::TSQLPrevisionnel>& Lignes,
                                           foundation::TDateTime Debut, foundation::TDateTime Fin,
                                           const std::map<std::string, std::string>& Intitules);

struct TChoixModes {
    bool Regroupement = false;
    int ChoixRecette = 0; // "Recette", "Multi-lignes", "Bordereau de remise", "Facture", "Devis", "OD"
    int ChoixDepense = 0; // "Dépense", "Multi-ligne", "OD"
    foundation::TDateTime DateFacture; // the date an invoice takes
};
// The mode of every row; the grouping's three counts as text (empty without grouping). An
// invoice's rows take the invoice date.
std::string AffecteModes(std::vector<TOccurrence>& Lignes, const TChoixModes& Choix);

struct TOptionsCreation {
    TChoixModes Choix;
    foundation::TDateTime DateRegroupement;
    std::string LibelleRegroupement; // empty: the label of the rows
    // The donation nature and form of a dues account, asked once per run; none: cancelled.
    std::function<std::optional<std::pair<int, int>>()> NatureFormeDon;
};

struct TResultatCreation {
    std::string Rapport;
    std::vector<std::int64_t> Numeros;
    std::vector<std::string> Avertissements;
};

// Makes the entries of the ticked rows and marks their forecast lines, in one transaction: a row
// whose kind makes nothing is neither made nor marked, and the report says so.
TResultatCreation CreeSaisies(session::IBaseComptable& Base, const std::vector<TOccurrence>& Lignes,
                              const TOptionsCreation& Options);
// Marks the ticked rows' forecast lines as made up to their dates, without entries.
void MarqueCreees(session::IBaseComptable& Base, const std::vector<TOccurrence>& Lignes);

} // namespace ardela::accounting
