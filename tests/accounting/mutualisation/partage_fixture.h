#pragma once

// A cost-sharing base of type 13 over the entries base of the accounting tests: expense and
// income accounts with their internal accounts, the group's bank, two partners with their
// families and counterparty accounts, and helpers that post shared entries whose ledger lines
// the server writes.
#include "accounting/mutualisation/objet_mutualisation.h"
#include "accounting/saisie/gere_saisie.h"
#include "accounting/saisie/saisie_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace ardela::accounting::testing {

class Partage : public Saisies {
protected:
    Partage() : Saisies(false, 13)
    {
        for (const char* numero :
             {"606000", "701900", "708000", "512100", "456201", "456202", "456203", "103400", "456200"}) {
            Compte(numero);
        }
        Interne("60-100", false);
        Interne("70-100", true);
        Interne("19-112", true);
    }

    void Interne(const std::string& numero, bool credit)
    {
        data::TSQLPlanComptableInterne compte;
        compte.Numero = numero;
        compte.Exercice.value = 2024;
        compte.CompteTerminal = true;
        compte.Credit = credit;
        seed_->Add(compte);
    }

    std::int64_t Famille(const std::string& intitule, const std::string& email)
    {
        data::TSQLFamille famille;
        famille.Intitule = intitule;
        famille.Email = email;
        famille.IsEntreprise = true;
        const data::TID id = seed_->Add(famille);
        famille.ID = id;
        famille.Numero = id;
        seed_->Update(famille, {"Numero"});
        return id;
    }

    // The support banks on 512000, the group on 512100; partners 1 and 2 at the percentages
    // given, repaying on 456201 and 456202 into 701900 and 19-112.
    void Partenaires(TObjetMutualisation& mutualisation, double premier, double second,
                     const std::string& emailSecond = "")
    {
        mutualisation.SetCompteBanque(0, "512000");
        mutualisation.SetCompteBanqueMutualisation("512100");
        mutualisation.SetNbPartenaire(2);
        const struct {
            const char* abrege;
            const char* nom;
            std::string email;
            double pourcentage;
        } partenaires[] = {{"Lys", "Paroisse du Lys", "lys@exemple.fr", premier},
                           {"Rose", "Paroisse de la Rose", emailSecond, second}};
        for (int i = 1; i <= 2; ++i) {
            const auto& p = partenaires[i - 1];
            mutualisation.SetAbrege(i, p.abrege);
            mutualisation.SetNumeroFamille(i, Famille(p.nom, p.email));
            mutualisation.SetPourcentage(i, p.pourcentage);
            mutualisation.SetRacineCompteMutualisation(i, "701900");
            mutualisation.SetCompteTiers(i, "45620" + std::to_string(i));
        }
    }

    // A shared (or not) entry of the year: an expense on a 6 account, a receipt on a 7 account.
    data::TID Partagee(const std::string& compte, const char* montant, const std::string& interne,
                       bool mutualise = true)
    {
        const bool recette = compte.starts_with('7');
        TGereSaisie gere(*base_, recette ? foundation::TTypeOperation::C_OPERATION_RECETTE
                                         : foundation::TTypeOperation::C_OPERATION_DEPENSE);
        const data::TID id = gere.AjouteSaisie(
            EncodeDate(2024, 5, 6), Money::Parse(montant), "Frais partagés", compte, "512000", "", "9999",
            "9999", "9999", 0, 0, 0, 1, foundation::TSaisieProprietaire::spDefault, "", interne, mutualise);
        EXPECT_GT(id, 0) << compte << " " << montant;
        return id;
    }
};

} // namespace ardela::accounting::testing
