/*
 * Saves a loan or one repayment line typed by hand. A row whose ID is 0 is inserted and numbered
 * from its ID, any other is updated. Both saves commit last, so an exception skips the commit.
 */
#include "accounting/emprunts/enregistre_emprunt.h"

#include "accounting/emprunts/plan_remboursement.h"
#include "accounting/immobilisations/numero_ligne.h"
#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_rest.h"

namespace ardela::accounting {

namespace {

constexpr int kErreurValeurManquante = 2;
constexpr int kErreurLigneSaisie = 3;
// A number no stored row keeps, held by a new row until its ID is known.
constexpr std::int32_t kNumeroProvisoire = -1;

} // namespace

void EnregistreEmprunt(data::TSQLRest& Rest, data::TSQLEmprunt& Emprunt)
{
    if (const auto manque = ValeurManquanteEmprunt(Emprunt)) {
        throw EEmprunt(*manque, kErreurValeurManquante);
    }
    data::TScopedTransaction transaction(Rest);
    if (Emprunt.ID == 0) {
        AjouteNumeroteParID(Rest, Emprunt, Emprunt.Numero, kNumeroProvisoire);
    } else {
        Rest.Update(Emprunt);
    }
    transaction.Commit();
}

void EnregistreLigneEmprunt(data::TSQLRest& Rest, const data::TSQLEmprunt& Emprunt,
                            data::TSQLLigneEmprunt& Ligne)
{
    data::TScopedTransaction transaction(Rest);
    Ligne.NEmprunt = Emprunt.Numero;
    if (Ligne.ID == 0) {
        AjouteNumeroteParID(Rest, Ligne, Ligne.Numero, kNumeroProvisoire);
    } else {
        // The stored row decides, not the caller's copy, whose NumeroSaisie may no longer match
        // the base.
        data::TSQLLigneEmprunt stockee;
        if (Rest.Retrieve(Ligne.ID, stockee) && !stockee.NumeroSaisie.empty()) {
            throw EEmprunt("La ligne " + std::to_string(Ligne.Numero) +
                               " porte une écriture : elle ne peut plus être modifiée",
                           kErreurLigneSaisie);
        }
        Rest.Update(Ligne);
    }
    // A line's date or capital changes the balance of those after it. The new CapitalRestant goes
    // to the stored rows; Ligne keeps the value it came with.
    RecalculeCapitalRestant(Rest, Emprunt);
    transaction.Commit();
}

} // namespace ardela::accounting
