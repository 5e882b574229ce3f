#pragma once

// The analytic distribution of the maker's own billing: one amount to invoice becomes the
// credit rows of an invoice with fixed income accounts and analytic codes by kind of service,
// and the billed period goes on the invoice header.
#include "accounting/saisie/gere_saisie.h"
#include "foundation/core/date_time.h"
#include "foundation/core/money.h"
#include "foundation/errors/error.h"

#include <array>
#include <string>
#include <vector>

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

// A kind of service out of the table, or an invoice the distribution cannot use.
class ECalculateurAnalytique : public foundation::Error {
public:
    using foundation::Error::Error;
};

// One kind of service: the item text, the income account of the generated rows and the code
// of the third chart on the last row.
struct TTypeVentilationInfo {
    const char* Texte;
    const char* Compte;
    const char* Code3;
};

constexpr int kVentilationTelephonie = 6;
const std::array<TTypeVentilationInfo, 7>& TypesVentilation();
// The kind at that item index; an index out of the table raises.
const TTypeVentilationInfo& TypeVentilation(int Index);

enum class TReglePeriode { TrimestrePrecedent, TrimestreCourant, SixMois, DouzeMois, LaDate };

struct TPeriodeVentilation {
    foundation::TDateTime Debut;
    foundation::TDateTime Fin;
};

// The period of the rule for an invoice dated D.
TPeriodeVentilation PeriodeVentilation(TReglePeriode Regle, foundation::TDateTime D);
// Managed services: "Forfait d'avance" bills the current quarter, "Forfait aprés" the previous.
TReglePeriode RegleInfogerance(const std::string& TypeFacturation);

// The three shares of a total: 20 %, 20 % and what is left, so that they add up to the total.
struct TRepartitionVentilation {
    foundation::Money A;
    foundation::Money B;
    foundation::Money C;
};
TRepartitionVentilation RepartitionVentilation(foundation::Money Total);

// The customer number: the integer value of the customer account from its fifth character.
std::int64_t NumeroClient(const std::string& ContrePartie);
// The label of telephony rows: the invoice label, the quarter and year of D, the calls' mark.
std::string LibelleTelephonie(const std::string& LLibelle, foundation::TDateTime D);
// The label of the row that re-invoices the calls of the quarter before today's.
std::string LibelleHorsForfait(const std::string& LLibelle, foundation::TDateTime D,
                               foundation::TDateTime Aujourdhui);

// What the window works on: the invoice and its engine (not owned), the kind chosen, the
// label and amounts shown and the period written to the header.
class TCalculateurAnalytiqueTz {
public:
    TCalculateurAnalytiqueTz(session::IBaseComptable& Base, TGereSaisie& GereSaisie,
                             const std::string& LLibelle, foundation::TDateTime DateOperation,
                             TID NumeroMultiligne, const std::string& NumeroFacture,
                             const std::string& ContrePartie, const std::string& NumeroPiece);

    // Prepares the label, the amounts and the period for the kind at that index.
    void TypeVentilationExit(int Index);
    // The rows the amounts give, in the order they are added.
    std::vector<TLigneMultiligne> Lignes(foundation::TDateTime Aujourdhui) const;
    // Adds the rows to the invoice, updates its counterpart and writes the period on its header.
    void Button1Click(foundation::TDateTime Aujourdhui);

    int TypeVentilation = 0;
    std::string Libelle;
    bool LibelleEnabled = true;
    bool GroupBox2Visible = true;
    bool GroupBox3Visible = false;
    foundation::Money CalcGlobal;
    foundation::Money CalcMontantForfait;
    foundation::Money CalcMontantHorsForfait;
    TPeriodeVentilation PeriodeAppels{};
    TPeriodeVentilation Periode{};

private:
    // The user field of the customer family, empty when the invoice's account has no family.
    foundation::Value ChampFamille(const std::string& Champ) const;

    session::IBaseComptable& FBase;
    TGereSaisie& FGereSaisie;
    foundation::TDateTime FDateOperation;
    TID FNumeroMultiligne;
    std::string FNumeroFacture;
    std::string FNumeroPiece;
    std::string FContrePartie;
    std::string fLibelle;
};

} // namespace ardela::accounting
