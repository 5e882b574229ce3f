#pragma once

// A supplier invoice entered with its spread over expense accounts: the balanced lines of the
// invoice (expenses, VAT, the supplier's credit) and of its payment, a second operation when it
// is paid on another day; and the spread kept per supplier in a sectioned file.

#include "foundation/core/date_time.h"
#include "foundation/core/money.h"

#include <optional>
#include <string>
#include <vector>

namespace ardela::foundation {
class TBloqueFile;
}

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

// One line of an operation, its amount positive.
struct TLignePoste {
    bool Debit = true;
    std::string Compte;
    std::string Ana1;
    std::string Ana2;
    std::string Ana3;
    foundation::Money Montant;

    bool operator==(const TLignePoste&) const = default;
};

// One row of the spread as typed: the account and codes as "number=label" items, the amount as text.
struct TCellulesPoste {
    std::string Compte;
    std::string Montant;
    std::string Ana1;
    std::string Ana2;
    std::string Ana3;
};

// The part of an item before "=", trimmed.
std::string CodeDe(const std::string& Item);

struct TConversionPostes {
    std::vector<TLignePoste> Lignes;
    foundation::Money Total; // of the amounts read before a failure
    std::string Erreur;      // empty when every row was read
};
// The debit lines of the rows with an amount; each amount read to the cent is written back
// into its cell as "0.00".
TConversionPostes ConvertitPostes(std::vector<TCellulesPoste>& Postes);

// The spread of a supplier, in the section named by its account.
void EnregistrePostes(foundation::TBloqueFile& Fichier, const std::string& Section,
                      const std::vector<TCellulesPoste>& Postes);
// The stored codes; two empty rows when the section holds none.
std::vector<TCellulesPoste> ChargePostes(const foundation::TBloqueFile& Fichier, const std::string& Section);

struct TSaisieDepenseTiers {
    std::optional<foundation::TDateTime> DateOperation;
    std::optional<foundation::TDateTime> DatePaiement;
    std::string Libelle;
    std::string Tiers;
    bool ExisteTVA = false;
    std::string CompteTVA;
    double TauxTVA = 0; // per cent
    bool TVAManuel = false;
    foundation::Money MontantTVA; // typed in manual mode
    bool EstPaye = false;
    std::string CompteBanque;
};

// What the control of each missing input shows.
struct TErreursDepense {
    std::string DateOperation;
    std::string Libelle;
    std::string Tiers;
    std::string TVA;
    std::string Banque;
    std::string Postes;
    bool Aucune() const;
};

struct TOperationDepense {
    TErreursDepense Erreurs;
    std::vector<TLignePoste> Principale;
    std::vector<TLignePoste> Paiement; // empty unless paid on another day
    foundation::Money TotalHT;
    foundation::Money TVA;
    foundation::Money TotalTTC;
};

// The lines of the invoice and of its payment; nothing but the errors when an input is missing.
// The VAT is the rate of the total HT rounded to the cent, ties to even, unless typed.
TOperationDepense CalculeDepense(const TSaisieDepenseTiers& Saisie, std::vector<TCellulesPoste>& Postes);

// The listing of an operation's lines of one side, with its total.
std::string ListeLignes(const std::vector<TLignePoste>& Lignes, bool Debit);

// Posts the invoice and its payment as multi-line entries, both in one transaction; their
// numbers. A refused operation raises and posts nothing.
std::vector<std::int64_t> EnregistreDepense(session::IBaseComptable& Base, const TSaisieDepenseTiers& Saisie,
                                            const TOperationDepense& Operation,
                                            const std::string& NumeroPiece);

} // namespace ardela::accounting
