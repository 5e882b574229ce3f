/*
 * Moves the year's result from accounts 120 and 129 to a reserve account. LitAffectation reads the
 * balances and earlier allocations, and ProposeAffectation turns them into at most two amounts:
 * OD1 offsets the two accounts against each other, OD2 sends the remainder to the reserve.
 * PosteAffectation then builds the entries from that proposal and the reserve chosen, and
 * generates them as one set. A zero amount means there is no such entry.
 */
#include "accounting/exercices/affectation_resultat.h"

#include "accounting/saisie/compta_lignes.h"
#include "data/connection/qd_connection.h"
#include "data/model/records_accounting.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/format.h"

namespace ardela::accounting {

namespace {

using foundation::Money;

constexpr const char* kLibelle = "Affectation de résultat antérieur";
constexpr const char* kSansAnalytique = "9999";

// Returns a pointer into the vector, valid only while the vector is neither changed nor destroyed;
// null when no number has the prefix. LitAffectation sorts by Ordre, so the first match is the one
// with the lowest Ordre.
const TCompteReserve* Premier(const std::vector<TCompteReserve>& comptes, const std::string& prefixe)
{
    for (const auto& compte : comptes) {
        if (compte.Numero.starts_with(prefixe)) {
            return &compte;
        }
    }
    return nullptr;
}

} // namespace

// The pointers refer to Candidats of this object and must not outlive it or a change to that list.
std::vector<const TCompteReserve*> TAffectationResultat::Reserves() const
{
    std::vector<const TCompteReserve*> reserves;
    for (const auto& compte : Candidats) {
        if (compte.Numero.starts_with("10")) {
            reserves.push_back(&compte);
        }
    }
    return reserves;
}

// With 1000 on 120 and 300 on 129, OD1 is 300 and OD2 is 700 debited to 120. With the balances
// swapped, OD1 is still 300 and the 700 is credited to 129. In both cases the two accounts end at
// zero.
TAffectationResultat ProposeAffectation(int existantes, Money s120, Money s129)
{
    TAffectationResultat proposition;
    proposition.Existantes = existantes;
    proposition.S120 = s120;
    proposition.S129 = s129;
    // Both amounts stay zero here, but the balances are kept so that they can still be shown.
    if (existantes > 0 || (s120.IsZero() && s129.IsZero())) {
        return proposition;
    }
    if (s120.IsZero()) {
        proposition.OD2 = s129;
        proposition.OD2Sur120 = false;
    } else if (s129.IsZero()) {
        proposition.OD2 = s120;
    } else if (s120 > s129) {
        proposition.OD1 = s129;
        proposition.OD2 = s120 - s129;
    } else {
        // equal balances leave nothing for the reserve: no entry of zero
        proposition.OD1 = s120;
        proposition.OD2 = s129 - s120;
        proposition.OD2Sur120 = false;
    }
    return proposition;
}

TAffectationResultat LitAffectation(session::IBaseComptable& base)
{
    auto& rest = base.RestClient();
    const auto annee = base.AnneeExercice();
    const std::string saisie = data::TSQLRecord::SQLTableNameOf(data::TSQLSaisie::StaticClass());
    foundation::Value nombre;
    // Counts the entries already touching 120 or 129. Opening-balance rows are left out, because
    // carrying forward last year's result writes to these same accounts and is no allocation. The
    // separate null test is needed because in SQL a null owner compared with <> is not true and
    // the row would be missed.
    base.Connection().TryValueFromSQL(
        "SELECT count(numero) from " + saisie +
            " WHERE ((codearticle like :a) or (codearticle like :b) or (modepaiement like :c) or "
            "(modepaiement like "
            ":d)) and ((proprietaire is null) or (proprietaire <> :p)) and (Status<>1) and (Exercice=:Exo)",
        {foundation::Value("120%"), foundation::Value("129%"), foundation::Value("120%"),
         foundation::Value("129%"),
         foundation::Value(static_cast<std::int64_t>(foundation::TSaisieProprietaire::spANouveau)),
         foundation::Value(annee)},
        nombre);
    std::vector<TCompteReserve> candidats;
    for (const auto& compte : rest.RetrieveRows<data::TSQLPlanComptableOfficiel>(
             "(Numero like ?) and (Exercice=?) and (CompteTerminal=?) Order By Ordre",
             {foundation::Value("1%"), foundation::Value(annee), foundation::Value(true)})) {
        const Money solde = base.GetValuePOH("SoldeCourant", compte.Numero, nullptr);
        candidats.push_back({compte.Numero, compte.Intitule, solde, compte.Visible});
    }
    const auto* c120 = Premier(candidats, "120");
    const auto* c129 = Premier(candidats, "129");
    // OD1 and OD2 are one of these balances or their difference, so checking both here keeps the
    // entries to two decimals. A missing account counts as a zero balance.
    for (const auto* compte : {c120, c129}) {
        if (compte != nullptr && !compte->Solde.HasAtMostTwoDecimals()) {
            throw EAffectationResultat(
                "Le solde initial (" +
                foundation::FormatCurr("# ### ### ##0.000 €", compte->Solde,
                                       foundation::FrenchFormatSettings()) +
                ") du compte " + compte->Numero +
                " possède plus de deux décimales, il ne peut pas y en avoir plus de deux.");
        }
    }
    auto proposition =
        ProposeAffectation(static_cast<int>(nombre.ToInt64Or(0)), c120 != nullptr ? c120->Solde : Money(),
                           c129 != nullptr ? c129->Solde : Money());
    // When the year has no such account, the proposal keeps its default number, 120 or 129.
    if (c120 != nullptr) {
        proposition.Compte120 = c120->Numero;
    }
    if (c129 != nullptr) {
        proposition.Compte129 = c129->Numero;
    }
    if (const auto* reserve = Premier(candidats, "1068")) {
        proposition.ReserveParDefaut = reserve->Numero;
    }
    // Done last, since c120, c129 and the reserve are pointers into candidats.
    proposition.Candidats = std::move(candidats);
    return proposition;
}

std::vector<data::TID> PosteAffectation(session::IBaseComptable& base,
                                        const TAffectationResultat& proposition, const std::string& reserve)
{
    if (proposition.Existantes > 0) {
        throw EAffectationResultat("Assistant impossible il existe des écritures d'affectation");
    }
    const auto date = base.DateFinPeriodeCloture() + 1;
    const auto builder = [&] {
        return TComptaLignes(kLibelle, foundation::TSaisieProprietaire::spDefault, date, base, {});
    };
    // Both are declared here even if one stays unused: ecritures holds their addresses until
    // GenereEnsemble has run.
    auto od1 = builder();
    auto od2 = builder();
    std::vector<TComptaLignes*> ecritures;
    if (!proposition.OD1.IsZero()) {
        od1.AddDebit(proposition.Compte120, proposition.OD1, kSansAnalytique, kSansAnalytique,
                     kSansAnalytique, {});
        od1.AddCredit(proposition.Compte129, proposition.OD1, kSansAnalytique, kSansAnalytique,
                      kSansAnalytique, {});
        ecritures.push_back(&od1);
    }
    if (!proposition.OD2.IsZero()) {
        if (proposition.OD2Sur120) {
            od2.AddDebit(proposition.Compte120, proposition.OD2, kSansAnalytique, kSansAnalytique,
                         kSansAnalytique, {});
        } else {
            od2.AddCredit(proposition.Compte129, proposition.OD2, kSansAnalytique, kSansAnalytique,
                          kSansAnalytique, {});
        }
        // The reserve takes the side opposite to the result account, which balances the entry: 120
        // debited 700 goes with the reserve credited 700.
        od2.Add(proposition.IsDebit(), reserve, proposition.OD2, kSansAnalytique, kSansAnalytique,
                kSansAnalytique, false, 0, 0, 0, {}, {});
        ecritures.push_back(&od2);
    }
    return TComptaLignes::GenereEnsemble(ecritures, foundation::TMultiLigneType::MultiLigneClassique);
}

} // namespace ardela::accounting
