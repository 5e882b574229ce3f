// The per-user copies of the charts: what a user's copy gets, how the shared changes reach every
// user and sector, and the rebuild of the official copies of a new fiscal year.
#include "plan_fixture.h"

#include <gmock/gmock.h>

namespace ardela::accounting {
namespace {

using data::TSQLPlanComptableInterneUser;
using data::TSQLPlanComptableOfficiel;
using data::TSQLPlanComptableOfficielUser;
using foundation::Value;
using ::testing::ElementsAre;
using testing::kExercice;

// Builds on the plan fixture a small chart that mixes accounts of no sector with accounts tied to
// sectors 2 and 3, then reads back what each user's copy holds. A test calls Secteurs and
// Utilisateur, then Plan, and only then Prepare, which copies the shared chart as it stands for
// one user and one sector. Modifie changes the shared rows afterwards, and Copie picks a single
// copied account for the checks.
class GestionPlanUsers : public testing::PlanFixture {
protected:
    // 411 carries the statement lines that its personal accounts take in the copies.
    void Plan()
    {
        Compte("4", "", false);
        Compte("41", "4", false);
        Compte("411", "41", false, 0, "L411");
        Compte("4110000001", "411", true);
        Compte("4110000002", "411", true, 2);
        Compte("4110000003", "411", true, 3);
        CompteInterne("6", "");
        CompteInterne("60", "6");
        // The analytic row is filled by hand and has to carry kExercice itself, since the copies
        // are prepared for that year.
        data::TSQLPlanAnalytique1 lieu;
        lieu.Numero = "L1";
        lieu.Intitule = "Salle";
        lieu.Exercice.value = kExercice;
        rest_.Add(lieu);
        Serveur().ReconstruitArbre(TSQLPlanComptableOfficiel::StaticClass(), "Exercice=?",
                                   {Value(kExercice)});
    }
    void Prepare(data::TID utilisateur, data::TID secteur)
    {
        session::TContexteComptableSimple contexte(utilisateur, secteur, kExercice);
        Serveur().PrepareAllPlans(contexte, false);
    }
    template <class T, class F>
    void Modifie(const std::string& numero, F change)
    {
        // A failed ASSERT leaves only this helper, so a missing account is reported without an
        // empty record being written back, and the calling test goes on.
        T compte;
        ASSERT_TRUE(rest_.Retrieve("Numero=?", {Value(numero)}, compte));
        change(compte);
        rest_.Update(compte);
    }
    TSQLPlanComptableOfficielUser Copie(data::TID utilisateur, data::TID secteur, const std::string& numero)
    {
        for (auto& copie : Copies<TSQLPlanComptableOfficielUser>(utilisateur, secteur)) {
            if (copie.Numero == numero) {
                return copie;
            }
        }
        // ASSERT cannot be used in a function that returns a value, so a missing account is
        // recorded as a failure and a blank row comes back. The caller's comparison still runs and
        // may fail a second time.
        ADD_FAILURE() << numero << " absent de la copie " << utilisateur << "/" << secteur;
        return {};
    }
};

TEST_F(GestionPlanUsers, AUserGetsTheAccountsOfNoSectorAndOfHisOwn)
{
    Secteurs(3);
    const data::TID rose = Utilisateur("rose", {1, 3});
    Plan();
    // Sector 1 sees the accounts of every sector, so its copy has all six. Sector 3 sees the
    // accounts of no sector and its own, which drops 4110000002, held by sector 2, and leaves
    // five.
    const struct {
        data::TID secteur;
        std::vector<std::string> numeros;
    } cases[] = {
        {1, {"4", "41", "411", "4110000001", "4110000002", "4110000003"}},
        {3, {"4", "41", "411", "4110000001", "4110000003"}},
    };
    for (const auto& c : cases) {
        Prepare(rose, c.secteur);
        EXPECT_EQ(Numeros<TSQLPlanComptableOfficielUser>(rose, c.secteur), c.numeros) << c.secteur;
        EXPECT_THAT(Numeros<TSQLPlanComptableInterneUser>(rose, c.secteur), ElementsAre("6", "60"));
        EXPECT_THAT(Numeros<data::TSQLPlanAnalytique1User>(rose, c.secteur), ElementsAre("L1"));
    }
    // a personal account takes the statement lines of the account before it; a parent has none
    EXPECT_EQ(Copie(rose, 3, "4110000003").IdSoldeCreditPlus, "L411");
    // The shared 411 does hold L411, but its copy is emptied because it has accounts below it. The
    // line is found on 4110000003 instead.
    EXPECT_EQ(Copie(rose, 3, "411").IdSoldeCreditPlus, "");
}

TEST_F(GestionPlanUsers, PreparingAgainAddsNothingAndCarriesNoChange)
{
    Secteurs(1);
    const data::TID rose = Utilisateur("rose", {1});
    Plan();
    Prepare(rose, 1);
    const auto avant = Lignes("PlanComptableOfficielUser");
    // Plain SQL changes the shared row without going through the ORM. The second Prepare finds the
    // copies already there and leaves them, so the label remains "Compte 411".
    rest_.Execute("UPDATE PlanComptableOfficiel SET Intitule='Clients' WHERE Numero='411'");
    Prepare(rose, 1);
    EXPECT_EQ(Lignes("PlanComptableOfficielUser"), avant);
    EXPECT_EQ(Copie(rose, 1, "411").Intitule, "Compte 411");

    session::TContexteComptableSimple sansUtilisateur(-1, 1, kExercice);
    // Emptying the table first makes the count of zero below meaningful: a row found there could
    // only come from the call made with user -1. The internal copies are not deleted, so rose's
    // two, 6 and 60, are still counted.
    rest_.Execute("DELETE FROM PlanComptableOfficielUser");
    Serveur().PrepareAllPlans(sansUtilisateur, false);
    EXPECT_EQ(Lignes("PlanComptableOfficielUser"), 0);
    EXPECT_EQ(Lignes("PlanComptableInterneUser"), 2) << "only the copies made before";
}

TEST_F(GestionPlanUsers, ChangesReachTheCopiesOfEveryUserAndSector)
{
    Secteurs(3);
    const data::TID rose = Utilisateur("rose", {1, 3});
    const data::TID paul = Utilisateur("paul", {1, 3});
    Plan();
    for (const data::TID utilisateur : {rose, paul}) {
        for (const data::TID secteur : {1, 3}) {
            Prepare(utilisateur, secteur);
        }
    }
    // through the ORM, which stamps the rows it writes
    Modifie<TSQLPlanComptableOfficiel>("411", [](auto& compte) { compte.Intitule = "Clients"; });
    // Moving the account to sector 2 removes it from the copies of sector 3 but not from those of
    // sector 1, which take every sector.
    Modifie<TSQLPlanComptableOfficiel>("4110000001", [](auto& compte) { compte.Secteur.value = 2; });
    Compte("4110000004", "411", true);
    Modifie<data::TSQLPlanComptableInterne>("60", [](auto& compte) { compte.Intitule = "Achats"; });

    // The context names rose and sector 1 only, yet the checks below also cover paul and sector 3:
    // the update is not limited to the context's own copy.
    session::TContexteComptableSimple contexte(rose, 1, kExercice);
    Serveur().UpdateComptesTSQLPLanCompteOfficielUser(contexte);
    Serveur().UpdateComptesTSQLPlanCompteInterneUser(contexte);

    const struct {
        data::TID secteur;
        std::vector<std::string> numeros;
        // The rank of 4110000004 is its place in that copy, not in the shared chart. It comes
        // seventh in sector 1 and fifth in sector 3, where 4110000001 and 4110000002 are absent.
        std::int32_t ordreNouveau;
    } cases[] = {
        {1, {"4", "41", "411", "4110000001", "4110000002", "4110000003", "4110000004"}, 7},
        // the account now of sector 2 leaves the copies of sector 3
        {3, {"4", "41", "411", "4110000003", "4110000004"}, 5},
    };
    for (const data::TID utilisateur : {rose, paul}) {
        for (const auto& c : cases) {
            EXPECT_EQ(Numeros<TSQLPlanComptableOfficielUser>(utilisateur, c.secteur), c.numeros)
                << utilisateur << "/" << c.secteur;
            EXPECT_EQ(Copie(utilisateur, c.secteur, "411").Intitule, "Clients");
            const auto nouveau = Copie(utilisateur, c.secteur, "4110000004");
            EXPECT_EQ(nouveau.Ordre, c.ordreNouveau) << "the copies are reordered";
            // The level counts the steps from the root: 4, 41, 411, then the new account, hence 4.
            EXPECT_EQ(nouveau.Niveau, 4);
            const auto internes = Copies<TSQLPlanComptableInterneUser>(utilisateur, c.secteur);
            // The ASSERT guards the index below, as internes[1] must exist before its label is
            // read. Row 0 is account 6 and row 1 is account 60.
            ASSERT_EQ(internes.size(), 2U);
            EXPECT_EQ(internes[1].Intitule, "Achats");
        }
    }
}

TEST_F(GestionPlanUsers, OneAccountSentToEveryCopy)
{
    Secteurs(3);
    const data::TID rose = Utilisateur("rose", {1, 3});
    Plan();
    Prepare(rose, 1);
    Prepare(rose, 3);
    // The account belongs to sector 2 and is created after both copies were made, so neither holds
    // it until AddCompte_Users runs. It then joins sector 1 in seventh place, after the six
    // accounts already there, and is kept out of sector 3.
    Compte("4110000009", "411", true, 2);
    TSQLPlanComptableOfficiel compte;
    ASSERT_TRUE(rest_.Retrieve("Numero=?", {Value("4110000009")}, compte));
    session::TContexteComptableSimple contexte(rose, 1, kExercice);
    Serveur().AddCompte_Users(compte, contexte);
    EXPECT_EQ(Copie(rose, 1, "4110000009").Ordre, 7);
    EXPECT_THAT(Numeros<TSQLPlanComptableOfficielUser>(rose, 3),
                ::testing::Not(::testing::Contains("4110000009")));
}

// Starts from three users who each hold a copy for sector 1 only, although three sectors exist.
// The rebuild is asked for rose and paul, so marc's rows show whether users outside the list are
// left alone.
class ReconstruitPlanOfficiel : public GestionPlanUsers {
protected:
    ReconstruitPlanOfficiel()
    {
        Secteurs(3);
        rose_ = Utilisateur("rose", {1});
        paul_ = Utilisateur("paul", {1});
        marc_ = Utilisateur("marc", {1});
        Plan();
        for (const data::TID utilisateur : {rose_, paul_, marc_}) {
            Prepare(utilisateur, 1);
        }
    }
    data::TID rose_ = 0, paul_ = 0, marc_ = 0;
};

TEST_F(ReconstruitPlanOfficiel, EveryListedUserGetsEveryAccountInEverySector)
{
    // Marking every copied row lets the checks tell a rebuilt row, labelled "Compte 411" again,
    // from one that was kept, still labelled "ancien".
    rest_.Execute("UPDATE PlanComptableOfficielUser SET Intitule='ancien'");
    TGestionPlanServer::EffaceEtRecontruitPlanOfficielUser(rest_, {rose_, paul_}, kExercice);
    const std::int64_t comptes = 6;
    // 6 accounts for 2 users in 3 sectors make 36 rows, and marc's 6 untouched rows bring the
    // total to 42. The 12 old rows of rose and paul must be gone, or the count would be 54.
    EXPECT_EQ(Lignes("PlanComptableOfficielUser"), comptes * 2 * 3 + comptes)
        << "six rows per account, and marc's";
    for (const data::TID utilisateur : {rose_, paul_}) {
        for (const data::TID secteur : {1, 2, 3}) {
            // Unlike Prepare, the rebuild does not filter by the account's sector: sector 3 also
            // gets 4110000002, which belongs to sector 2, and so has six rows instead of five. Nor
            // does it stop at the users' own sector, which is 1.
            EXPECT_EQ(Copies<TSQLPlanComptableOfficielUser>(utilisateur, secteur).size(), 6U);
            EXPECT_EQ(Copie(utilisateur, secteur, "411").Intitule, "Compte 411");
            EXPECT_EQ(Copie(utilisateur, secteur, "4110000002").IdSoldeDebitPlus, "L411");
        }
    }
    EXPECT_EQ(Copie(marc_, 1, "411").Intitule, "ancien");
    EXPECT_TRUE(TGestionPlanServer::ExistePlanComptableUser(rest_, paul_, kExercice));
    EXPECT_FALSE(TGestionPlanServer::ExistePlanComptableUser(rest_, paul_, kExercice + 1));
}

TEST_F(ReconstruitPlanOfficiel, AFailedRebuildKeepsTheCopiesAsTheyWere)
{
    rest_.Execute("UPDATE PlanComptableOfficielUser SET Intitule='ancien'");
    // The trigger refuses a single row, so the rebuild fails on an insert. In SQLite, RAISE(ABORT)
    // undoes only the statement that failed, so the old copies survive only if the whole rebuild
    // is rolled back, deletions included.
    rest_.Execute(
        "CREATE TRIGGER refus BEFORE INSERT ON PlanComptableOfficielUser WHEN NEW.Numero='4110000003' "
        "AND NEW.Secteur=3 BEGIN SELECT RAISE(ABORT, 'refus'); END");
    const auto avant = Lignes("PlanComptableOfficielUser");
    EXPECT_ANY_THROW(
        TGestionPlanServer::EffaceEtRecontruitPlanOfficielUser(rest_, {rose_, paul_}, kExercice));
    EXPECT_EQ(Lignes("PlanComptableOfficielUser"), avant);
    for (const data::TID utilisateur : {rose_, paul_}) {
        // The count alone could match by chance, so each user's six rows and the old label are
        // checked too.
        EXPECT_EQ(Copies<TSQLPlanComptableOfficielUser>(utilisateur, 1).size(), 6U);
        EXPECT_EQ(Copie(utilisateur, 1, "411").Intitule, "ancien");
    }
}

} // namespace
} // namespace ardela::accounting
