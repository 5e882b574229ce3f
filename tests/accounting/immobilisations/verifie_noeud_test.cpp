// The checks of the entries frame: a component's accounts and analytic codes against their
// charts, a late repayment gathered under its loan, a repayment whose checks are turned off, a
// loan account whose opening balance does not match the repayments left, and the level carried
// up to the root.
#include "accounting/immobilisations/verifie_noeud.h"

#include "accounting/emprunts/ecriture_emprunt.h"
#include "accounting/emprunts/plan_remboursement.h"
#include "accounting/immobilisations/ecriture_immobilisation.h"
#include "accounting/immobilisations/gestion_immobilisation.h"
#include "accounting/saisie/saisie_fixture.h"
#include "data/model/records_immobilisations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::accounting {
namespace {

using foundation::EncodeDate;
using foundation::Money;
using foundation::TPlanAnalytiques;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test starts from the same charts: six accounts in the official chart and two codes in the
// three analytic charts. Rows go in through `seed_`, and the trees under test are then built from
// `base_`, so everything a case needs must be stored before its tree is built.
class Verifications : public testing::Saisies {
protected:
    Verifications()
    {
        for (const char* c : {"215400", "281540", "681120", "164100", "661100", "616000"}) {
            Compte(c);
        }
        seed_->Execute("UPDATE PlanComptableOfficiel SET Intitule='Orgues' WHERE Numero='215400'");
        // This code has to exist in the three charts because a component's empty analytic codes
        // are looked up as 9999. `Composante` fills in the first code alone, so without these rows
        // even the "all found" case would report two unknown codes.
        AnalytiquePartout("9999");
        AnalytiquePartout("L1");
    }
    // The three analytic charts are separate row types that share the same fields, hence a
    // template. The code is entered for 2024, the year the loan tests below also work in.
    template <class T>
    void Analytique(const char* numero)
    {
        T compte;
        compte.Numero = numero;
        compte.Exercice.value = 2024;
        seed_->Add(compte);
    }
    void AnalytiquePartout(const char* numero)
    {
        Analytique<data::TSQLPlanAnalytique1>(numero);
        Analytique<data::TSQLPlanAnalytique2>(numero);
        Analytique<data::TSQLPlanAnalytique3>(numero);
    }
    // Returns the row without storing it, so that a case can spoil one field before `Stocke`. As
    // built it is healthy: 5,000.00 written off in a straight line over 5 years, 100 / 5 = 20 % a
    // year, from January 2023. It is therefore in its second year in 2024 and its accounts do get
    // checked.
    data::TSQLComposante Composante(std::int32_t immo, std::int32_t numero)
    {
        data::TSQLComposante c;
        c.Numero = numero;
        c.Numero_immobilisation = immo;
        c.Nom = "soufflerie";
        c.DateAchat = c.DatePeriode1 = c.DatePeriode2 = EncodeDate(2023, 1, 1);
        c.TypeImmobilisation1 = c.TypeImmobilisation2 = data::kMethodeLineaire;
        c.Duree1 = c.Duree2 = 5;
        c.Taux1 = c.Taux2 = 20;
        c.ValeurAchat = Money::FromCents(500000);
        c.CompteImmo = "215400";
        c.CompteCredit = "281540";
        c.CompteDebit = "681120";
        c.CodeAnalytique1 = "L1";
        return c;
    }
    // Stores the component and then the depreciation table worked out from that same copy for the
    // current year. Any change to the component has to be made before this call, or the table
    // would not reflect it.
    void Stocke(data::TSQLComposante c)
    {
        seed_->Add(c);
        const TExerciceCourant exercice{base_->DebutExercice(), base_->FinExercice()};
        EnregistreTableauAmortissement(*seed_, CalculTableauAmortissement(exercice, c),
                                       c.Numero_immobilisation, c.Numero);
    }
    void Immobilisation(std::int32_t numero)
    {
        data::TSQLImmobilisation immo;
        immo.Numero = numero;
        immo.Nom = "Orgue " + std::to_string(numero);
        seed_->Add(immo);
    }
    std::string Label(TPlanAnalytiques plan) { return base_->getC_LABEL_PLAN_ANALYTIQUES(plan); }

    const foundation::TDateTime maintenant_ = EncodeDate(2024, 7, 1);
};

TEST_F(Verifications, AComponentsAccountsAreLookedUpInTheirCharts)
{
    struct Cas {
        const char* nom;
        std::function<void(data::TSQLComposante&)> change;
        std::vector<std::string> messages;
    };
    const std::vector<Cas> cas{
        {"all found", [](auto&) {}, {}},
        {"no credit account",
         [](auto& c) { c.CompteCredit.clear(); },
         {"Le compte d'imputation du crédit n'est pas initialisé"}},
        {"an unknown expense account",
         [](auto& c) { c.CompteDebit = "689999"; },
         {"Le compte d'imputation du débit (689999) n'existe pas"}},
        {"an unknown asset account",
         [](auto& c) { c.CompteImmo = "219999"; },
         {"Le compte  qui à servit à enregistrer l'immobilisation (219999) n'existe pas"}},
        {"an unknown analytic code",
         [](auto& c) { c.CodeAnalytique2 = "A7"; },
         {"Le compte d'imputation analytique " + Label(TPlanAnalytiques::PLAN_ANALYTIQUE_ANIM) +
          " (A7) n'existe pas"}},
        {"fully depreciated: nothing is looked up",
         [](auto& c) {
             // Five years from January 2010 end with 2014, long before the current year. The debit
             // account is emptied as well, which on a live component would give a message, so the
             // empty list shows that the check was skipped rather than passed.
             c.DateAchat = c.DatePeriode1 = c.DatePeriode2 = EncodeDate(2010, 1, 1);
             c.CompteDebit.clear();
         },
         {}},
    };
    std::int32_t numero = 0;
    // Each case gets its own asset, with one component of the same number, so a fault in one case
    // can't raise the level of another. All six stay in the base for the whole-tree check at the
    // end.
    for (const auto& c : cas) {
        ++numero;
        Immobilisation(numero);
        auto composante = Composante(numero, numero);
        c.change(composante);
        Stocke(composante);
        auto arbre = ConstruitArbreImmobilisation(*base_, numero);
        const auto& noeud = *arbre->Enfants.at(0);
        EXPECT_EQ(noeud.Data->ListeErreur, c.messages) << c.nom;
        // One message is enough for level 2, and a component without messages stays at 0. The icon
        // follows from it: 3 + 0 = 3 or 3 + 2 = 5.
        EXPECT_EQ(noeud.Data->fErreur, c.messages.empty() ? 0 : 2) << c.nom;
        EXPECT_EQ(noeud.Icone, c.messages.empty() ? 3 : 5) << c.nom << ": 3 + the level";
        EXPECT_EQ(arbre->Data->fErreur, noeud.Data->fErreur) << c.nom << ": the asset takes its level";
    }
    // The cast is unchecked and relies on a component's node holding a `TTreeDataType_Immo`. The
    // tree is a temporary that lives until the end of the full expression, so the code is compared
    // before its node is destroyed.
    EXPECT_EQ(
        static_cast<const TTreeDataType_Immo&>(*ConstruitArbreImmobilisation(*base_, 1)->Enfants[0]->Data)
            .CodeAnalytique2,
        "9999")
        << "an empty code is checked as 9999";
    // Without a number the tree covers all the stored assets. Four of the six cases are at level 2
    // and two at 0, so the root must end at 2. Its icon is 2 as well, where a component at that
    // level shows 5.
    auto toutes = ConstruitArbreImmobilisation(*base_, std::nullopt);
    EXPECT_EQ(toutes->Data->fErreur, 2) << "the root takes the highest level";
    EXPECT_EQ(toutes->Icone, 2);
}

TEST_F(Verifications, AnAccountIsShownWithItsTitle)
{
    struct Cas {
        const char* compte;
        PlanVerifie plan;
        const char* texte;
    };
    // The plan decides which chart is searched: 215400 is found in the official one but not in the
    // first analytic one. L1 was entered without a title, so its text stops after the separator.
    for (const auto& c : std::vector<Cas>{{"", PlanVerifie::Officiel, "Erreur compte non initialisé"},
                                          {"219999", PlanVerifie::Officiel, "Erreur compte non trouvé"},
                                          {"215400", PlanVerifie::Officiel, "215400 : Orgues"},
                                          {"215400", PlanVerifie::Analytique1, "Erreur compte non trouvé"},
                                          {"L1", PlanVerifie::Analytique3, "L1 : "}}) {
        EXPECT_EQ(AfficheCompte(*base_, c.compte, c.plan), c.texte) << c.compte;
    }
}

class VerificationsEmprunt : public Verifications {
protected:
    // Repaid monthly from `premier`, 1,200.00 over 12 months without interest.
    data::TSQLEmprunt Emprunt(std::int32_t numero, foundation::TDateTime premier)
    {
        data::TSQLEmprunt e;
        e.Numero = numero;
        e.Preteur_nom = "Crédit du Lys";
        e.Montant = Money::FromCents(120000);
        e.Duree = 12;
        e.Periodicite = "Mois";
        e.TypeInteret = "Fixe";
        // The first repayment falls on `premier` itself, not a month later. The tests count on
        // this when they pick a repayment by its index: with 15 April, child 0 is April and child
        // 3 is July.
        e.DatePret = e.DateAnniversaire = premier;
        e.CompteEmprunt = "164100";
        e.CompteRembInteret = "661100";
        e.CompteRembAssurance = "616000";
        e.NumeroSaisieInitial = "2023-MultiLigne-1";
        seed_->Add(e);
        // The schedule is stored as rows of its own, 12 repayments of 100.00 each. The tests
        // change those rows and the tree reads them back.
        auto lignes = CalculPlanAmortissement(e);
        EnregistreLignesEmprunt(*seed_, lignes);
        return e;
    }
};

TEST_F(VerificationsEmprunt, LateRepaymentsAreGatheredUnderTheirLoan)
{
    // 15 April to 15 June are before 1 July
    Emprunt(1, EncodeDate(2024, 4, 15));
    // Giving April an entry number makes it count as posted, so of the three repayments already
    // due only May and June are late. Dates are stored as text beginning with the year and month,
    // which is what lets LIKE pick out the month.
    seed_->Execute(
        "UPDATE LigneEmprunt SET NumeroSaisie='2024-MultiLigne-9' WHERE DateOperation LIKE '2024-04%'");
    auto pret = ConstruitArbreEmprunt(*base_, 1, maintenant_);
    const auto& liste = pret->Data->ListeErreur;
    // Each late repayment adds three lines to its loan: a blank one, its title and the indented
    // message. Two late repayments make six.
    EXPECT_THAT(liste, ElementsAre("", "Remboursement du 15/05/2024", "     Opération non passée", "",
                                   "Remboursement du 15/06/2024", "     Opération non passée"));
    EXPECT_EQ(pret->Icone, 5);
    EXPECT_THAT(pret->Enfants[0]->Data->ListeErreur, IsEmpty());
    EXPECT_EQ(pret->Enfants[3]->Data->ListeErreur, std::vector<std::string>{}) << "15 July is not late yet";

    // its checks turned off, a repayment keeps its icon but its messages still count
    auto& mai = *pret->Enfants[1];
    // The call flips the flag, so this first one turns the checks off and the one on the reread
    // tree turns them on again. The node passed in is updated in place, without building the tree
    // anew.
    BasculeIgnoreErreur(*base_, mai, maintenant_);
    EXPECT_TRUE(mai.Data->fIgnoreErreur);
    EXPECT_EQ(mai.Icone, 0);
    EXPECT_EQ(mai.Data->fErreur, 2);
    auto relu = ConstruitArbreEmprunt(*base_, 1, maintenant_);
    EXPECT_TRUE(relu->Enfants[1]->Data->fIgnoreErreur) << "kept in the row";
    EXPECT_EQ(relu->Enfants[1]->Icone, 0);
    // June is still late and still checked, so the loan keeps its error icon.
    EXPECT_EQ(relu->Icone, 5);
    BasculeIgnoreErreur(*base_, *relu->Enfants[1], maintenant_);
    EXPECT_EQ(relu->Enfants[1]->Icone, 5);
}

TEST_F(VerificationsEmprunt, TheOpeningBalanceMustMatchTheRepaymentsLeft)
{
    // repaid from September 2023: four months before the year, eight in it
    Emprunt(1, EncodeDate(2023, 9, 1));
    struct Cas {
        std::int64_t solde;
        std::vector<std::string> messages;
    };
    const std::string incoherent = std::string("Le total du compte 164100 ne semble pas cohérent ") +
                                   "avec les lignes de remboursements restantes au début de l'exercice";
    // September to December 2023 take 4 x 100.00 off the 1,200.00, which leaves 800.00 to repay at
    // the start of 2024. A balance of 800.00 agrees and gives no message; 700.00 is 100.00 short
    // and gives the five lines.
    for (const auto& c : std::vector<Cas>{
             {80000, {}},
             {70000,
              {"", incoherent, "   Total des remboursements à effectuer =   800,00 €",
               "   Solde au 01/01/2024 =   700,00 €", "   Différence =   100,00 €"}},
         }) {
        moteur_->valeurs["SoldeAnterieurNMoins1 164100"] = Money::FromCents(c.solde);
        // Checked on the first day of the year, no repayment of 2024 lies before the date, so the
        // expected lists hold nothing but the balance message.
        auto pret = ConstruitArbreEmprunt(*base_, 1, EncodeDate(2024, 1, 1));
        EXPECT_EQ(pret->Data->ListeErreur, c.messages) << c.solde;
    }
}

} // namespace
} // namespace ardela::accounting
