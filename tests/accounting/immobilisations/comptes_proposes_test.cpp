// The accounts the lookups of the fixed-assets and loans windows offer, by their filters.
#include "accounting/immobilisations/comptes_proposes.h"

#include "accounting/saisie/saisie_fixture.h"
#include "session/contexts/contexte_utilisateur.h"

#include <gtest/gtest.h>

namespace ardela::accounting {
namespace {

class ComptesProposesTest : public testing::Saisies {
protected:
    // The accounts of the user's own chart, which the context reads; the shared chart holds
    // those of the fixture.
    ComptesProposesTest()
    {
        // Entered out of order, so the sorted lists expected below show that the lookups sort.
        // 291000 and 2X8000 sit at the edges of the asset filter.
        for (const char* numero :
             {"215400", "218000", "281540", "291000", "681120", "2X8000", "512000", "164100", "661100"}) {
            data::TSQLPlanComptableOfficielUser compte;
            compte.Numero = numero;
            compte.Exercice.value = 2024;
            compte.CompteTerminal = true;
            // Set to the context's own user, since the context reads that user's chart.
            compte.Utilisateur.value = base_->ContexteComptable().GetUtilisateurID();
            compte.Secteur.value = 1;
            seed_->Add(compte);
        }
        // Would match the asset filter by its number, but belongs to 2023, so it must appear in
        // none of the lists.
        data::TSQLPlanComptableOfficielUser autreAnnee;
        autreAnnee.Numero = "218100";
        autreAnnee.Exercice.value = 2023;
        autreAnnee.Utilisateur.value = base_->ContexteComptable().GetUtilisateurID();
        autreAnnee.Secteur.value = 1;
        seed_->Add(autreAnnee);
    }
    static std::vector<std::string> Numeros(const std::vector<CompteIntitule>& comptes)
    {
        std::vector<std::string> numeros;
        for (const auto& c : comptes) {
            numeros.push_back(c.Numero);
        }
        return numeros;
    }
};

TEST_F(ComptesProposesTest, EachLookupOffersTheAccountsOfItsFilter)
{
    using V = std::vector<std::string>;
    // Accounts starting with 2, less those in 28 and 29; the letter in 2X8000 does not rule it
    // out.
    EXPECT_EQ(Numeros(ComptesImmobilisation(*base_)), (V{"215400", "218000", "2X8000"}));
    EXPECT_EQ(Numeros(ComptesAmortissement(*base_)), (V{"281540"}));
    EXPECT_EQ(Numeros(ComptesDotation(*base_)), (V{"681120"}));
    struct Cas {
        const char* filtre;
        V attendu;
    };
    // The star is the wildcard. "21" without one matches no whole number, and the SQL signs _ and
    // % are taken as plain characters: as wildcards, "2_8*" would have found 218000 and "%" the
    // whole chart.
    for (const auto& c : std::vector<Cas>{
             {"218000", {"218000"}},
             {"21", {}},
             {"2_8*", {}},
             {"%", {}},
             {"*",
              {"164100", "215400", "218000", "281540", "291000", "2X8000", "512000", "661100", "681120"}}}) {
        EXPECT_EQ(Numeros(ComptesProposes(*base_, c.filtre)), c.attendu) << c.filtre;
    }
}

TEST_F(ComptesProposesTest, TheLoanLookupsFollowTheReferenceBase)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(Numeros(ComptesEmprunt(*base_, "CompteCapital")), (V{"164100"}));
    EXPECT_EQ(Numeros(ComptesEmprunt(*base_, "CompteInteret")), (V{"661100"}));
    // Nine is the current year's accounts; the 2023 one stays out here too.
    EXPECT_EQ(ComptesEmprunt(*base_, "CompteInconnu").size(), 9U) << "no parameter: every account";
}

} // namespace
} // namespace ardela::accounting
