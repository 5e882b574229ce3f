// The saves of the loans window: a new loan numbered by its row ID, a loan missing a required
// value left unwritten, and a line typed by hand after which the capital owed follows.
#include "accounting/emprunts/enregistre_emprunt.h"

#include "accounting/emprunts/plan_remboursement.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/stores/sql_rest_local.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

namespace ardela::accounting {
namespace {

using foundation::EncodeDate;
using foundation::Money;

// Works on a real database file in a temporary folder. The loan in pret_ is 1000.00 over 4 months
// with no rate set, so a plan computed from it repays 250.00 a month. The constructor does not
// store it: the tests save it themselves.
class EnregistreEmpruntTest : public ::testing::Test {
protected:
    EnregistreEmpruntTest()
        : rest_((folder_.path() / "membres.s3db").string(), data::CreateModelArdela("membres"))
    {
        rest_.CreateMissingTables();
        pret_.Preteur_nom = "Crédit mutuel";
        pret_.Montant = Money::FromCents(100000);
        pret_.Duree = 4;
        pret_.Periodicite = "Mois";
        pret_.TypeInteret = "Fixe";
        pret_.DateAnniversaire = EncodeDate(2024, 1, 31);
    }
    std::int64_t Emprunts() { return rest_.OneFieldValue("SELECT count(*) FROM Emprunt")->ToInt64(); }

    // Declared before rest_, whose initialiser builds its file path from this folder. Members are
    // destroyed in reverse order, so the store also goes before the folder.
    ardela::testing::TempFolder folder_;
    data::TSQLRestLocal rest_;
    data::TSQLEmprunt pret_;
};

TEST_F(EnregistreEmpruntTest, ANewLoanIsNumberedByItsRowID)
{
    // Copied before any save, so both start without a row ID and the two saves add separate rows.
    data::TSQLEmprunt autre = pret_;
    EnregistreEmprunt(rest_, autre);
    EnregistreEmprunt(rest_, pret_);
    EXPECT_EQ(pret_.Numero, pret_.ID);
    EXPECT_NE(pret_.Numero, autre.Numero);
    pret_.Preteur_ville = "Lyon";
    // The ID is now set, so this save rewrites the stored row; the count of 2 below would be 3 if
    // it added one.
    EnregistreEmprunt(rest_, pret_);
    data::TSQLEmprunt relu;
    ASSERT_TRUE(rest_.Retrieve(pret_.ID, relu));
    EXPECT_EQ(relu.Preteur_ville, "Lyon");
    EXPECT_EQ(relu.Numero, pret_.Numero);
    EXPECT_EQ(Emprunts(), 2);

    pret_.Periodicite.clear();
    try {
        EnregistreEmprunt(rest_, pret_);
        ADD_FAILURE() << "saved without periodicity";
    } catch (const EEmprunt& e) {
        EXPECT_STREQ(e.what(), "Saisir la périodicité du prêt");
    }
    ASSERT_TRUE(rest_.Retrieve(pret_.ID, relu));
    EXPECT_EQ(relu.Periodicite, "Mois");
}

TEST_F(EnregistreEmpruntTest, ALineTypedByHandRewritesTheCapitalOwed)
{
    EnregistreEmprunt(rest_, pret_);
    auto lignes = CalculPlanAmortissement(pret_);
    EnregistreLignesEmprunt(rest_, lignes);
    // The proposal comes a month after the last planned line, so the typed line sorts last by date
    // and is the one read by back().
    auto nouvelle = ProposeNouvelleLigne(pret_, &lignes.back());
    nouvelle.MontantCapital = Money::FromCents(5000);
    EnregistreLigneEmprunt(rest_, pret_, nouvelle);
    EXPECT_EQ(nouvelle.Numero, nouvelle.ID);
    EXPECT_EQ(nouvelle.NEmprunt, pret_.Numero);
    auto stockees = rest_.RetrieveRows<data::TSQLLigneEmprunt>("NEmprunt=? order by DateOperation",
                                                               {foundation::Value(pret_.Numero)});
    ASSERT_EQ(stockees.size(), 5U);
    // 1000.00 less four repayments of 250.00 and the typed 50.00 leaves -50.00; the balance is not
    // held at zero.
    EXPECT_EQ(stockees.back().CapitalRestant, Money::FromCents(-5000)) << "more repaid than borrowed";

    // a line with its entry posted stays as it is
    stockees[0].NumeroSaisie = "2024-MultiLigne-4";
    // Written straight through the store to put the posted state in place, since the save under
    // test must refuse the change that follows.
    rest_.Update(stockees[0]);
    stockees[0].MontantCapital = Money::FromCents(1);
    EXPECT_THROW(EnregistreLigneEmprunt(rest_, pret_, stockees[0]), EEmprunt);
    data::TSQLLigneEmprunt relue;
    ASSERT_TRUE(rest_.Retrieve(stockees[0].ID, relue));
    EXPECT_EQ(relue.MontantCapital, Money::FromCents(25000));
}

} // namespace
} // namespace ardela::accounting
