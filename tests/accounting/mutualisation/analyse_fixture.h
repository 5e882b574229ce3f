#pragma once

// The mapping of accounts to boxes over the cost-sharing base: box links of a reference base
// and the user's official chart with balances and the box each way of its balance feeds.
#include "accounting/mutualisation/partage_fixture.h"
#include "data/orm/sql_rest.h"
#include "session/reference/records_reference.h"

#include <string>
#include <vector>

namespace ardela::accounting::testing {

// An account of the user's chart, its balances and the box each way feeds ("" for none).
struct Affectation {
    const char* numero;
    const char* soldeDebit;
    const char* soldeCredit;
    const char* creditPlus;
    const char* creditMoins;
    const char* debitPlus;
    const char* debitMoins;
};

class Affectations : public Partage {
protected:
    // The boxes BA01, BA02 and CR01 by the credit balance added, BP09 by the debit subtracted.
    static void Liens(data::TSQLRest& reference)
    {
        session::TSQLLienCompteConstante lien;
        for (const char* box : {"BA01", "BA02", "CR01"}) {
            lien.IdSoldeCreditPlus = box;
            reference.Add(lien);
        }
        lien.IdSoldeCreditPlus.clear();
        lien.IdSoldeDebitMoins = "BP09";
        reference.Add(lien);
    }

    void Comptes(const std::vector<Affectation>& comptes)
    {
        for (const auto& a : comptes) {
            data::TSQLPlanComptableOfficielUser compte;
            compte.Numero = a.numero;
            compte.Exercice.value = 2024;
            compte.Utilisateur.value = base_->Utilisateur()->ID;
            compte.Secteur.value = 1;
            compte.SoldeDebit = Money::Parse(a.soldeDebit);
            compte.SoldeCredit = Money::Parse(a.soldeCredit);
            compte.IdSoldeCreditPlus = a.creditPlus;
            compte.IdSoldeCreditMoins = a.creditMoins;
            compte.IdSoldeDebitPlus = a.debitPlus;
            compte.IdSoldeDebitMoins = a.debitMoins;
            seed_->Add(compte);
        }
    }

    // The texts of everything shown or asked, in order.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        for (const auto& question : interaction_.asked()) {
            messages.push_back(question.text);
        }
        return messages;
    }
};

} // namespace ardela::accounting::testing
