// The operations on one official account: look-ups, the move of its uses and balances onto
// another account (all or nothing), its deletion, and its tax-receipt flag.
#include "data/model/records_accounting.h"
#include "plan_fixture.h"

#include <gmock/gmock.h>

namespace ardela::accounting {
namespace {

using data::TSQLPlanComptableOfficiel;
using data::TSQLPlanComptableOfficielUser;
using foundation::Money;
using foundation::Value;
using testing::kExercice;

// The account most tests move or delete: it carries the balances, the entries and the ledger line
// of the fixture.
constexpr const char* kSource = "4110000001";
constexpr const char* kDestination = "4110000002";

// Sets up one chart of eight accounts with balances, two entries in different years and one signed
// ledger line. Two pairs of accounts have the same amounts, so two kinds of move can be tested
// without one disturbing the other.
class GestionPlanComptes : public testing::PlanFixture {
protected:
    GestionPlanComptes()
    {
        Secteurs(1);
        rose_ = Utilisateur("rose", {1});
        contexte_.SetUserName("rose");
        Compte("4", "", false);
        Compte("41", "4", false);
        Compte("411", "41", false);
        Compte("412", "41", true);
        Compte(kSource, "411", true);
        Compte(kDestination, "411", true);
        Compte("4110000003", "411", true);
        Compte("4110000004", "411", true);
        // Budget first, then total credit. The accounts ending in 3 and 4 repeat the amounts of
        // those ending in 1 and 2.
        Argent(kSource, Money::FromUnits(100), Money::FromUnits(30));
        Argent(kDestination, Money::FromUnits(50), Money::FromUnits(5));
        Argent("4110000003", Money::FromUnits(100), Money::FromUnits(30));
        Argent("4110000004", Money::FromUnits(50), Money::FromUnits(5));
        // The user's copy is taken once the chart is complete, so it holds the same eight
        // accounts.
        Serveur().PrepareAllPlans(contexte_, false);

        // The source stands in two columns of this entry, which therefore counts as two uses.
        saisie_ = Saisie(kSource, kSource, kExercice);
        // The same third party in the next fiscal year, a use that the operations on the current
        // year must not touch.
        autreAnnee_ = Saisie("512", kSource, kExercice + 1);
        data::TSQLEcriture ecriture;
        ecriture.Compte = kSource;
        ecriture.Exercice.value = kExercice;
        // The line is signed as well as saved, so a later change of account without a new
        // signature would be detected.
        ecriture.SigneEtSauve(rest_, signer_);
        ecriture_ = ecriture.ID;
    }

    void Argent(const std::string& numero, Money budget, Money credit)
    {
        auto compte = Officiel(numero);
        compte.Budget = budget;
        compte.TotalCredit = credit;
        rest_.Update(compte);
    }
    data::TID Saisie(const std::string& codeArticle, const std::string& tiers, data::TID exercice)
    {
        data::TSQLSaisie saisie;
        saisie.CodeArticle = codeArticle;
        saisie.Tiers = tiers;
        saisie.Exercice.value = exercice;
        return rest_.Add(saisie);
    }
    // Gives a record with ID 0 when the account does not exist; Existe is built on that.
    TSQLPlanComptableOfficiel Officiel(const std::string& numero)
    {
        TSQLPlanComptableOfficiel compte;
        rest_.Retrieve("Numero=?", {Value(numero)}, compte);
        return compte;
    }
    bool Existe(const std::string& numero) { return Officiel(numero).ID != 0; }
    template <class T>
    T Ligne(data::TID id)
    {
        // Reads the row again from the base by its ID, so the tests see what was stored.
        T row;
        EXPECT_TRUE(rest_.Retrieve(id, row));
        return row;
    }

    data::TID rose_ = 0;
    session::TContexteComptableSimple contexte_{1, 1, kExercice};
    data::TID saisie_ = 0, autreAnnee_ = 0, ecriture_ = 0;
};

TEST_F(GestionPlanComptes, LookUpsOfTheYear)
{
    auto& serveur = Serveur();
    // The record class chooses the table searched: the chart here, the users' copies two lines
    // below.
    EXPECT_TRUE(serveur.ExistCompte(TSQLPlanComptableOfficiel::StaticClass(), contexte_, "411"));
    EXPECT_FALSE(serveur.ExistCompte(TSQLPlanComptableOfficiel::StaticClass(), contexte_, "499"));
    EXPECT_TRUE(serveur.ExistCompte(TSQLPlanComptableOfficielUser::StaticClass(), contexte_, "411"));
    // The same user and sector one year later, where no chart exists.
    session::TContexteComptableSimple autreAnnee(1, 1, kExercice + 1);
    EXPECT_FALSE(serveur.ExistCompte(TSQLPlanComptableOfficiel::StaticClass(), autreAnnee, "411"));
    EXPECT_EQ(serveur.GetCompteOfficiel(contexte_, "412")->Numero, "412");
    // An unknown account comes back as an empty record with ID 0, not as a null pointer, so
    // callers must test the ID.
    EXPECT_EQ(serveur.GetCompteOfficiel(contexte_, "499")->ID, 0);
    EXPECT_EQ(serveur.CompteParentPO(contexte_, "411"), "41");
    // An unknown account gives an empty parent, as does one at the top of the chart such as 4; the
    // result alone does not tell them apart.
    EXPECT_EQ(serveur.CompteParentPO(contexte_, "499"), "");
    // Only direct children count: 411 and 412, not the four accounts under 411, which would make
    // 6.
    EXPECT_EQ(serveur.CountChildComptePO(contexte_, "41"), 2);
    EXPECT_EQ(serveur.CountChildComptePO(contexte_, "411"), 4);
    EXPECT_EQ(serveur.CountChildComptePO(autreAnnee, "411"), 0);
}

// The replacement moves the uses of an account but not its balances or the account itself, which
// belong to the full move tested further on.
TEST_F(GestionPlanComptes, TheReplacementRewritesAuditsAndReSignsTheUsesOfTheYear)
{
    auto& serveur = Serveur();
    ASSERT_EQ(serveur.CountUsageComptePO(contexte_, kSource), 3) << "twice in the entry, once in the line";
    const auto audits = Lignes("PisteAudit");
    serveur.RemplaceComptePO(contexte_, kSource, kDestination);
    EXPECT_EQ(serveur.CountUsageComptePO(contexte_, kSource), 0);
    EXPECT_EQ(serveur.CountUsageComptePO(contexte_, kDestination), 3);
    const auto saisie = Ligne<data::TSQLSaisie>(saisie_);
    EXPECT_EQ(saisie.CodeArticle, kDestination);
    EXPECT_EQ(saisie.Tiers, kDestination);
    EXPECT_EQ(Ligne<data::TSQLSaisie>(autreAnnee_).Tiers, kSource) << "another fiscal year";
    const auto ecriture = Ligne<data::TSQLEcriture>(ecriture_);
    EXPECT_EQ(ecriture.Compte, kDestination);
    // The signature covers the account, so the rewritten line has to be signed again to remain
    // valid.
    EXPECT_TRUE(ecriture.SignatureCorrecte(rest_, signer_)) << "the account is signed";
    // The entry had two columns rewritten yet adds one audit row, and the ledger line adds the
    // other.
    EXPECT_EQ(Lignes("PisteAudit"), audits + 2) << "one update per row";
}

TEST_F(GestionPlanComptes, AReplacementThatFailsHalfwayMovesNothing)
{
    auto& serveur = Serveur();
    TListeChampsCompte liste;
    serveur.ListeChampsCompte(liste);
    // The place of a table in the server's list, which is the order in which the replacement
    // rewrites the tables.
    const auto position = [&](const std::string& table) {
        return std::find_if(liste.begin(), liste.end(),
                            [&](const auto& entree) { return entree.first == table; }) -
               liste.begin();
    };
    // The refusing table must come after the two checked below. Were it first, nothing would have
    // been rewritten before the failure and there would be no rollback to observe.
    ASSERT_GT(position("PlanComptableOfficielHistorique"), position("Saisie"));
    ASSERT_GT(position("PlanComptableOfficielHistorique"), position("Ecriture"));
    // Gives the trigger a row to refuse: without a use of the source in this table no update would
    // reach it.
    data::TSQLPlanComptableOfficielHistorique historique;
    historique.Numero = kSource;
    historique.Secteur.value = 1;
    historique.Exercice.value = kExercice;
    rest_.Add(historique);
    rest_.Execute("CREATE TRIGGER refus BEFORE UPDATE ON PlanComptableOfficielHistorique "
                  "BEGIN SELECT RAISE(ABORT, 'refus'); END");
    // Kept to compare the signature, which the replacement changes along with the account.
    const auto ecritureAvant = Ligne<data::TSQLEcriture>(ecriture_);

    EXPECT_THROW(serveur.DeplaceComptePO(contexte_, kSource, kDestination, true, true), EGestionPlanServer);

    EXPECT_EQ(Ligne<data::TSQLSaisie>(saisie_).CodeArticle, kSource);
    const auto ecriture = Ligne<data::TSQLEcriture>(ecriture_);
    EXPECT_EQ(ecriture.Compte, kSource);
    EXPECT_EQ(ecriture.Signature, ecritureAvant.Signature);
    // The deletion comes after the replacement, so a failure there must leave the source and both
    // balances alone.
    ASSERT_TRUE(Existe(kSource)) << "the source is not deleted";
    EXPECT_EQ(Officiel(kSource).Budget, Money::FromUnits(100));
    EXPECT_EQ(Officiel(kDestination).Budget, Money::FromUnits(50));
    // The three uses of the fixture and the history row added above.
    EXPECT_EQ(serveur.CountUsageComptePO(contexte_, kSource), 4);
}

TEST_F(GestionPlanComptes, TheMoveAddsOrReplacesTheBalancesAndDeletesOrHidesTheSource)
{
    // The first case adds: 50 + 100 gives a budget of 150 and 5 + 30 a credit of 35. The second
    // replaces, so the destination takes the source's 100 and 30 whatever it had.
    const struct {
        const char* source;
        const char* destination;
        bool cumul;
        bool suppression;
        Money budget;
        Money credit;
    } cases[] = {
        {kSource, kDestination, true, true, Money::FromUnits(150), Money::FromUnits(35)},
        {"4110000003", "4110000004", false, false, Money::FromUnits(100), Money::FromUnits(30)},
    };
    for (const auto& c : cases) {
        // Both flags are cleared beforehand, otherwise the check that the move sets them would
        // pass without it.
        rest_.Execute("UPDATE PlanComptableOfficiel SET Visible=0, CompteTerminal=0 WHERE Numero='" +
                      std::string(c.destination) + "'");
        Serveur().DeplaceComptePO(contexte_, c.source, c.destination, c.cumul, c.suppression);
        const auto destination = Officiel(c.destination);
        EXPECT_EQ(destination.Budget, c.budget) << c.source;
        EXPECT_EQ(destination.TotalCredit, c.credit) << c.source;
        EXPECT_TRUE(destination.Visible && destination.CompteTerminal) << "no child: visible and terminal";
        EXPECT_EQ(Existe(c.source), !c.suppression);
        if (!c.suppression) {
            const auto source = Officiel(c.source);
            EXPECT_FALSE(source.Visible);
            // The amounts are moved and not copied: a source that stays in the chart is hidden
            // with zero balances.
            EXPECT_EQ(source.Budget, Money());
            EXPECT_EQ(source.TotalCredit, Money());
        }
    }
}

TEST_F(GestionPlanComptes, MovingBalancesNeedsExactlyOneSourceAndOneDestination)
{
    // The exception is caught by hand because its message is checked as well as its type.
    try {
        Serveur().DeplaceSoldeComptePO(contexte_, kSource, "4110000099", true);
        FAIL() << "a missing destination is refused";
    } catch (const EGestionPlanServer& e) {
        // The message names the source and then the destination, so the missing number can be read
        // from it.
        EXPECT_STREQ(e.what(), "Nombre de compte incorrect dans DeplaceSoldeComptePO(4110000001,4110000099)");
    }
    // The refusal comes before any balance is written.
    EXPECT_EQ(Officiel(kSource).Budget, Money::FromUnits(100));
}

TEST_F(GestionPlanComptes, DeletingAnAccountGivesItsChildrenToItsParentInTheCopiesToo)
{
    // One row of keywords for the account to be deleted and one for another account, to show that
    // the deletion picks the right one.
    data::TSQLListemotsclefs motPerso;
    motPerso.NumeroPlanOfficiel = kSource;
    motPerso.Mot1 = "client";
    rest_.Add(motPerso);
    data::TSQLListemotsclefs motAutre;
    motAutre.NumeroPlanOfficiel = kDestination;
    rest_.Add(motAutre);

    // 41 has two children, 411 and 412, which must pass to its own parent 4; the source has none
    // and simply goes.
    Serveur().EffaceComptePO(contexte_, "41");
    Serveur().EffaceComptePO(contexte_, kSource);

    EXPECT_FALSE(Existe("41"));
    EXPECT_EQ(Officiel("411").ComptePere, "4");
    EXPECT_EQ(Officiel("412").ComptePere, "4");
    const auto copies = Copies<TSQLPlanComptableOfficielUser>(rose_, 1);
    for (const auto& copie : copies) {
        EXPECT_NE(copie.Numero, "41");
        EXPECT_NE(copie.Numero, kSource);
        if (copie.Numero == "411" || copie.Numero == "412") {
            EXPECT_EQ(copie.ComptePere, "4") << copie.Numero;
        }
    }
    // Eight accounts in the fixture less the two deleted, so the copies lose nothing else.
    EXPECT_EQ(copies.size(), 6U);
    EXPECT_EQ(Lignes("Listemotsclefs"), 1) << "the keywords of the deleted personal account only";
}

TEST_F(GestionPlanComptes, TheTaxReceiptFlagReStampsTheEntriesOfTheYear)
{
    // Sets a known old stamp by direct SQL on the entries of both years, so a new stamp can be
    // told from an untouched one.
    rest_.Execute("UPDATE Saisie SET Modified='2020-01-01T00:00:00'");
    Serveur().ComptePO_SetRecuFiscal(kSource, true, contexte_);
    EXPECT_TRUE(Officiel(kSource).Cerfa);
    // Reads the stamp as stored text, in the same form as the one written above.
    const auto modifie = [&](data::TID id) {
        return rest_.OneFieldValue("SELECT Modified FROM Saisie WHERE ID=" + std::to_string(id))->ToText();
    };
    EXPECT_NE(modifie(saisie_), "2020-01-01T00:00:00");
    // The entry of the next year names the same account as third party but keeps its old stamp.
    EXPECT_EQ(modifie(autreAnnee_), "2020-01-01T00:00:00");
}

} // namespace
} // namespace ardela::accounting
