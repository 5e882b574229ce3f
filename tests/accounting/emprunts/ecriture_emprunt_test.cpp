// The entries of the loans: the tree of a loan and its repayments of the year, which of them can
// be posted, and the initial and repayment entries posted once with their numbers written back.
#include "accounting/emprunts/ecriture_emprunt.h"

#include "accounting/emprunts/plan_remboursement.h"
#include "accounting/saisie/saisie_fixture.h"
#include "data/model/records_immobilisations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::accounting {
namespace {

using foundation::EncodeDate;
using foundation::Money;
using foundation::Value;

// The base class supplies the store and the helpers. Rows are written and read directly through
// seed_, while base_ is what the functions under test receive, and interaction_ keeps the messages
// shown to the user.
class EcrituresEmprunt : public testing::Saisies {
protected:
    EcrituresEmprunt()
    {
        // The three accounts a loan posts to: the capital, the interest and the insurance. They
        // must be in the chart, because an entry on an account it does not hold as a detail
        // account is refused.
        Compte("164100");
        Compte("661100");
        Compte("616000");
    }

    // 10,000.00 received on 2 May 2024 at 3.6 % over 12 months, repaid from 15 May, its schedule
    // stored.
    void Emprunt(std::int32_t numero, const char* preteur, const char* assurance = "")
    {
        data::TSQLEmprunt e;
        e.Numero = numero;
        e.Preteur_nom = preteur;
        e.Montant = Money::FromCents(1000000);
        e.Taux = 3.6;
        e.Duree = 12;
        e.Periodicite = "Mois";
        e.TypeInteret = "Fixe";
        e.TypeAssurance = assurance;
        // Set on every loan, but it counts only when TypeAssurance is Fixe: the payment is then
        // 854.67 instead of 849.67.
        e.MontantAssuranceFixe = Money::FromCents(500);
        e.DatePret = EncodeDate(2024, 5, 2);
        e.DateAnniversaire = EncodeDate(2024, 5, 15);
        e.CompteEmprunt = "164100";
        e.CompteRembInteret = "661100";
        e.CompteRembAssurance = "616000";
        seed_->Add(e);
        auto lignes = CalculPlanAmortissement(e);
        EnregistreLignesEmprunt(*seed_, lignes);
    }
    // A NULL reads as an empty text, so a number that was never written and one that was cleared
    // look the same to the tests.
    std::string Stocke(const std::string& sql) { return seed_->OneFieldValue(sql)->ToTextOr(""); }
    // Keeps what follows the last dash: 2024-MultiLigne-1 gives 1, the ID of the entry, which its
    // lines carry in Ventilation. A text without a dash comes back whole.
    std::string Ventilation(const std::string& numero) { return numero.substr(numero.rfind('-') + 1); }

    std::string banque_ = "512000";
    // A fixed date, so that the results do not depend on the day the tests run.
    const foundation::TDateTime maintenant_ = EncodeDate(2024, 7, 1);
};

// With a single loan the root is that loan and its children are the repayments. With several, a
// root named Tous holds the loans, unless a number is given to pick one.
TEST_F(EcrituresEmprunt, TheTreeHoldsTheRepaymentsOfTheYear)
{
    Emprunt(1, "Crédit du Lys");
    auto pret = ConstruitArbreEmprunt(*base_, std::nullopt, maintenant_);
    EXPECT_EQ(pret->Nom, "Crédit du Lys - 15/05/2024");
    // The schedule has 12 repayments, from 15 May 2024 to 15 April 2025. The four that fall in
    // 2025 are left out of the tree.
    ASSERT_EQ(pret->Enfants.size(), 8U) << "May to December";
    EXPECT_EQ(pret->Enfants[0]->Nom, "Remboursement du 15/05/2024");
    const auto remboursements = RemboursementsSous(*pret);
    // The first repayment bears 30.00 of interest (10,000.00 × 3.6 % / 12) and 819.67 of capital.
    // On the remaining 9,180.33 the second bears 27.54, so 822.13 of the constant 849.67 goes to
    // the capital.
    EXPECT_EQ(remboursements[1]->fMontantInteret, Money::FromCents(2754));
    EXPECT_EQ(remboursements[1]->fMontantCapital, Money::FromCents(82213));
    EXPECT_EQ(remboursements[1]->CompteEmprunt, "164100");

    Emprunt(2, "Caisse");
    auto tous = ConstruitArbreEmprunt(*base_, std::nullopt, maintenant_);
    EXPECT_EQ(tous->Nom, "Tous");
    EXPECT_EQ(tous->Enfants.size(), 2U);
    // Repayments are gathered through the loans to the bottom of the tree, 8 for each of the two
    // loans, and not only among the direct children of the root.
    EXPECT_EQ(RemboursementsSous(*tous).size(), 16U);
    EXPECT_EQ(ConstruitArbreEmprunt(*base_, 2, maintenant_)->Nom, "Caisse - 15/05/2024");
}

// Both checks accept only dates inside the fiscal year 2024, but they part on its last day: a loan
// received on 31 December can be posted, a repayment due that day cannot.
TEST_F(EcrituresEmprunt, WhatCanBePostedFollowsTheFiscalYear)
{
    struct Cas {
        const char* nom;
        foundation::TDateTime date;
        const char* saisie;
        bool pret;
        bool remboursement;
    };
    for (const auto& c : std::vector<Cas>{
             {"first day", EncodeDate(2024, 1, 1), "", true, true},
             {"last day: the loan only", EncodeDate(2024, 12, 31), "", true, false},
             {"the year before", EncodeDate(2023, 12, 31), "", false, false},
             {"the next year", EncodeDate(2025, 1, 1), "", false, false},
             {"already posted", EncodeDate(2024, 6, 1), "2024-MultiLigne-1", false, false},
         }) {
        TTreeDataType_Emp data;
        // The same date goes into both fields, so each row tests the two functions on equal terms,
        // whichever date each of them reads.
        data.DatePret = data.DateOperation = c.date;
        // In the last row the date lies well inside the year, so the refusal can come only from
        // the entry number already present.
        data.LigneSaisie = c.saisie;
        EXPECT_EQ(PeutPasserEmpruntInitial(*base_, data), c.pret) << c.nom;
        EXPECT_EQ(PeutPasserRemboursement(*base_, data), c.remboursement) << c.nom;
    }
}

TEST_F(EcrituresEmprunt, TheInitialEntryIsPostedOnce)
{
    Emprunt(1, "Crédit du Lys");
    auto pret = ConstruitArbreEmprunt(*base_, 1, maintenant_);
    // The cast holds because loan 1 was asked for by number, which makes the root the loan itself
    // and not the group Tous.
    auto& data = static_cast<TTreeDataType_Emp&>(*pret->Data);
    ASSERT_TRUE(PasseEmpruntInitial(*base_, data, banque_, {}));
    // Posting writes the number of the entry into the tree data as well as into the loan row, and
    // the next check compares the two.
    const auto numero = data.LigneSaisie;
    EXPECT_EQ(Stocke("SELECT NumeroSaisieInitial FROM Emprunt WHERE Numero=1"), numero);
    const auto v = Ventilation(numero);
    EXPECT_EQ(Stocke("SELECT NumeroPiece FROM Multiligne WHERE ID=" + v), "PRET1");
    EXPECT_EQ(Stocke("SELECT Libelle FROM Multiligne WHERE ID=" + v),
              "Emprunt \"Crédit du Lys\" du 02/05/2024");
    // The full amount appears on two lines of the same entry, which is what balances it.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Montant=10000 AND Ventilation=" + v), 2);

    auto perime = ConstruitArbreEmprunt(*base_, 1, maintenant_);
    auto& autre = static_cast<TTreeDataType_Emp&>(*perime->Data);
    // Imitates a tree built before the posting: the stored loan has its number but the data in
    // memory does not. The refusal must therefore rest on the stored row, and the number found
    // there is written back into the data.
    autre.LigneSaisie.clear();
    EXPECT_FALSE(PasseEmpruntInitial(*base_, autre, banque_, {}));
    EXPECT_EQ(autre.LigneSaisie, numero);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Multiligne"), 1);
    EXPECT_THAT(interaction_.asked().back().text,
                ::testing::EndsWith("est déjà enregistré " + numero + " il n'est donc pas généré"));

    // Erasing uses the first tree's data, which still holds the number of the entry. The loan row
    // must lose that number, otherwise it would go on counting as posted.
    ASSERT_TRUE(EffaceEmpruntInitial(*base_, data));
    EXPECT_EQ(Stocke("SELECT NumeroSaisieInitial FROM Emprunt WHERE Numero=1"), "");
}

// Both cases follow the whole life of a repayment: posted, refused a second time, then erased.
// They differ only by the insurance, which adds one line and 5.00 to the bank amount.
TEST_F(EcrituresEmprunt, ARepaymentIsPostedOnceWithItsBankAccount)
{
    struct Cas {
        const char* assurance;
        std::int64_t lignes;
        const char* banque;
    };
    for (const auto& c : std::vector<Cas>{{"", 3, "849.67"}, {"Fixe", 4, "854.67"}}) {
        SCOPED_TRACE(c.assurance);
        // Loan 1 is created again for each case, so the previous loan and its schedule must go
        // first. The entries of the earlier case stay in their tables, which is why the counts
        // below filter on the entry or on its status.
        seed_->Execute("DELETE FROM Emprunt");
        seed_->Execute("DELETE FROM LigneEmprunt");
        Emprunt(1, "Crédit du Lys", c.assurance);
        auto pret = ConstruitArbreEmprunt(*base_, 1, maintenant_);
        auto& premier = *RemboursementsSous(*pret).front();
        // Left empty so that the bank account has to come from the callback. The account it
        // returns must then be found both on the entry line and in the schedule row.
        std::string banque;
        ASSERT_TRUE(
            PasseRemboursement(*base_, premier, banque, [] { return std::optional<std::string>("512000"); }));
        const auto v = Ventilation(premier.LigneSaisie);
        // Capital, interest and bank make three lines, and the insurance makes a fourth when there
        // is one.
        EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Status=0 AND Ventilation=" + v), c.lignes)
            << "no line for a zero insurance";
        EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE CodeArticle='512000' AND Montant=" +
                         std::string(c.banque) + " AND Ventilation=" + v),
                  1)
            << "the bank credited with the whole payment";
        EXPECT_EQ(Stocke("SELECT NumeroSaisie FROM LigneEmprunt WHERE Numero=" + premier.NumeroRemb),
                  premier.LigneSaisie);
        EXPECT_EQ(Stocke("SELECT CompteBanque FROM LigneEmprunt WHERE Numero=" + premier.NumeroRemb),
                  "512000");
        EXPECT_EQ(Stocke("SELECT Libelle FROM Multiligne WHERE ID=" + v),
                  "Remboursement du prêt \"Crédit du Lys\" du 15/05/2024");

        // Counted after the first posting, so the comparison after the refused one shows that not
        // even an entry without lines was added.
        const auto multi = Nombre("SELECT count(*) FROM Multiligne WHERE Status=0");
        auto perime = ConstruitArbreEmprunt(*base_, 1, maintenant_);
        auto& autre = *RemboursementsSous(*perime).front();
        autre.LigneSaisie.clear();
        EXPECT_FALSE(PasseRemboursement(*base_, autre, banque, {}));
        EXPECT_EQ(Nombre("SELECT count(*) FROM Multiligne WHERE Status=0"), multi);

        ASSERT_TRUE(EffaceRemboursement(*base_, premier));
        EXPECT_EQ(Stocke("SELECT NumeroSaisie FROM LigneEmprunt WHERE Numero=" + premier.NumeroRemb), "");
        // Looks at live lines only, so it holds whether erasing removes the rows or changes their
        // status.
        EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Status=0 AND Ventilation=" + v), 0);
    }
}

// The refusal must cover the entry as a whole: one account that takes no lines stops the lines
// that would have been valid too.
TEST_F(EcrituresEmprunt, ARepaymentOnAnInterestAccountOutsideTheChartNamesItAndSavesNothing)
{
    // 20,000.00 at 3.5 % over 60 months, its interest on 6611, a heading that takes no line
    data::TSQLPlanComptableOfficiel rubrique;
    rubrique.Numero = "6611";
    rubrique.Exercice.value = 2024;
    // The account does exist in the year, but as a heading. Being present is not enough, since
    // only a terminal account may receive a line.
    rubrique.CompteTerminal = false;
    seed_->Add(rubrique);
    data::TSQLEmprunt e;
    e.Numero = 1;
    e.Preteur_nom = "Crédit du Lys";
    e.Montant = Money::FromCents(2000000);
    e.Taux = 3.5;
    e.Duree = 60;
    e.Periodicite = "Mois";
    e.TypeInteret = "Fixe";
    e.DatePret = EncodeDate(2024, 1, 2);
    e.DateAnniversaire = EncodeDate(2024, 2, 1);
    e.CompteEmprunt = "164100";
    e.CompteRembInteret = "6611";
    seed_->Add(e);
    auto lignes = CalculPlanAmortissement(e);
    ASSERT_EQ(lignes.size(), 60U);
    EnregistreLignesEmprunt(*seed_, lignes);

    auto pret = ConstruitArbreEmprunt(*base_, 1, maintenant_);
    std::string banque = banque_;
    // Every repayment in the tree is tried, as a user posting the whole list would do. Each must
    // fail on its own and keep an empty number, so that it can be posted once the account is
    // corrected.
    for (auto* remboursement : RemboursementsSous(*pret)) {
        EXPECT_FALSE(PasseRemboursement(*base_, *remboursement, banque, {}));
        EXPECT_TRUE(remboursement->LigneSaisie.empty());
    }
    // The message has to name the account and the part of the payment it serves, and say that
    // nothing was saved, so the user knows what to correct.
    EXPECT_THAT(interaction_.asked().back().text,
                ::testing::AllOf(::testing::HasSubstr("le compte 6611 n'est pas un compte de détail du plan"),
                                 ::testing::HasSubstr("\"intêret\""),
                                 ::testing::HasSubstr("rien n'a été enregistré")));
    // The header of the entry is counted as well as its lines, since a header saved before the
    // refusal would remain as an empty entry.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Multiligne"), 0);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie"), 0);
    // ifnull treats a NULL like an empty text. Without it, the comparison with a NULL would be
    // neither true nor false.
    EXPECT_EQ(Nombre("SELECT count(*) FROM LigneEmprunt WHERE ifnull(NumeroSaisie,'')<>''"), 0);
}

} // namespace
} // namespace ardela::accounting
