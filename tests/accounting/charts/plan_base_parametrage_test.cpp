/*
 * Checks how rows of the reference chart reach the chart of a base, first one row at a time and
 * then as a whole year. The merge tests align a base row with a model row, alter one of the two,
 * and compare both the reported change and the resulting columns. The creation tests use two
 * in-memory databases, one holding the model and one receiving the year's internal chart with a
 * copy per sector and user. Creation runs once directly and once through a batch, and both runs
 * must end in the same rows.
 */
#include "accounting/charts/plan_base_parametrage.h"

#include "data/model/model_ardela.h"
#include "data/orm/sql_batch.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/work/progress.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/records_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace ardela::accounting {
namespace {

using data::TSQLPlanComptableInterne;
using data::TSQLPlanComptableInterneUser;
using data::TSQLPlanComptableOfficiel;
using session::TSQLPlanInterne;
using session::TSQLPlanOfficielComplet;

// The four statement lines have different values, so a merge that swapped two of these columns
// would be caught. The columns not set here keep their defaults, which the cases below rely on.
TSQLPlanOfficielComplet Modele()
{
    TSQLPlanOfficielComplet modele;
    modele.Numero = "706";
    modele.Intitule = "Prestations de services";
    modele.ComptePere = "70";
    modele.Niveau = 3;
    modele.credit = true;
    modele.Engagement = true;
    modele.Cerfa = true;
    modele.Journal = "VT";
    modele.IdSoldeCreditPlus = "CP1";
    modele.IdSoldeCreditMoins = "CM1";
    modele.IdSoldeDebitPlus = "DP1";
    modele.IdSoldeDebitMoins = "DM1";
    return modele;
}

// The base row as a merge on base type 13 leaves it: merging again changes nothing.
TSQLPlanComptableOfficiel Aligne(const TSQLPlanOfficielComplet& modele)
{
    TSQLPlanComptableOfficiel plan;
    // A blank row differs from the model, so this first merge has to report a change. It runs as a
    // non-personal account, which is why the aligned row holds all four statement lines.
    EXPECT_TRUE(UpdateFromBPOfficiel(plan, modele, 13, false));
    return plan;
}

TEST(PlanBaseParametrage, UpdateFromBPOfficielReportsWhatTheMergeChanges)
{
    // One scenario of the merge: prepare alters the model, the base row or both once they are
    // aligned, change is the result expected from the next merge, and verifie looks at the row
    // afterwards. typeBase and perso are passed to the merge unchanged.
    struct Cas {
        const char* nom;
        int typeBase;
        bool perso;
        std::function<void(TSQLPlanOfficielComplet&, TSQLPlanComptableOfficiel&)> prepare;
        bool change;
        std::function<void(const TSQLPlanComptableOfficiel&)> verifie;
    };
    // Leaves the pair aligned. With perso false nothing changes, while with perso true the same
    // pair does change, because the flag alone empties the statement lines.
    const auto rien = [](TSQLPlanOfficielComplet&, TSQLPlanComptableOfficiel&) {};
    const auto aucune = [](const TSQLPlanComptableOfficiel&) {};
    const std::vector<Cas> cas = {
        {"unchanged row", 13, false, rien, false, aucune},
        {"label differs in case only", 13, false,
         [](TSQLPlanOfficielComplet& m, TSQLPlanComptableOfficiel&) {
             // Only the capital P differs, and the merge must still report it and store the new
             // spelling: labels are compared with case.
             m.Intitule = "prestations de services";
         },
         true, [](const TSQLPlanComptableOfficiel& p) { EXPECT_EQ(p.Intitule, "prestations de services"); }},
        {"nature from credit", 13, false,
         [](TSQLPlanOfficielComplet& m, TSQLPlanComptableOfficiel&) { m.credit = false; }, true,
         [](const TSQLPlanComptableOfficiel& p) { EXPECT_FALSE(p.Credit); }},
        {"level", 7, false, [](TSQLPlanOfficielComplet& m, TSQLPlanComptableOfficiel&) { m.Niveau = 4; },
         true, [](const TSQLPlanComptableOfficiel& p) { EXPECT_EQ(p.Niveau, 4); }},
        {"journal", 7, false,
         [](TSQLPlanOfficielComplet& m, TSQLPlanComptableOfficiel&) { m.Journal = "OD"; }, true,
         [](const TSQLPlanComptableOfficiel& p) { EXPECT_EQ(p.Journal, "OD"); }},
        {"tax receipt on type 13", 13, false,
         [](TSQLPlanOfficielComplet& m, TSQLPlanComptableOfficiel&) { m.Cerfa = false; }, true,
         [](const TSQLPlanComptableOfficiel& p) { EXPECT_FALSE(p.Cerfa); }},
        {"tax receipt kept on another type", 7, false,
         [](TSQLPlanOfficielComplet& m, TSQLPlanComptableOfficiel&) {
             // The row was aligned on type 13 and so holds Cerfa true and CerfaRegulier false.
             // Merging on type 7 must ignore both opposite values in the model and report no
             // change.
             m.Cerfa = false;
             m.CerfaRegulier = true;
         },
         false,
         [](const TSQLPlanComptableOfficiel& p) {
             EXPECT_TRUE(p.Cerfa);
             EXPECT_FALSE(p.CerfaRegulier);
         }},
        {"unused columns of the model", 13, false,
         [](TSQLPlanOfficielComplet& m, TSQLPlanComptableOfficiel&) {
             // The merge does not read these three columns, so the differences are not reported
             // and Ordre stays at 0 instead of becoming 9.
             m.passif = true;
             m.CompteTerminal = true;
             m.Ordre = 9;
         },
         false, [](const TSQLPlanComptableOfficiel& p) { EXPECT_EQ(p.Ordre, 0); }},
        {"personal account keeps label and tree place", 13, true,
         [](TSQLPlanOfficielComplet& m, TSQLPlanComptableOfficiel& p) {
             // Alignment filled the four lines, and a personal merge would empty them and report a
             // change. Clearing them first leaves the label, parent and level as the only
             // differences, and the merge must ignore those.
             p.IdSoldeCreditPlus = p.IdSoldeCreditMoins = p.IdSoldeDebitPlus = p.IdSoldeDebitMoins = "";
             p.Intitule = "Famille Martin";
             p.ComptePere = "706";
             p.Niveau = 4;
             m.Intitule = "Autre";
         },
         false,
         [](const TSQLPlanComptableOfficiel& p) {
             EXPECT_EQ(p.Intitule, "Famille Martin");
             EXPECT_EQ(p.ComptePere, "706");
             EXPECT_EQ(p.Niveau, 4);
         }},
        {"personal account loses its statement lines", 13, true, rien, true,
         [](const TSQLPlanComptableOfficiel& p) {
             // Nothing was altered beforehand, so the change comes from perso alone: CP1, CM1, DP1
             // and DM1 are replaced by empty strings.
             EXPECT_EQ(p.IdSoldeCreditPlus, "");
             EXPECT_EQ(p.IdSoldeCreditMoins, "");
             EXPECT_EQ(p.IdSoldeDebitPlus, "");
             EXPECT_EQ(p.IdSoldeDebitMoins, "");
         }},
        {"one statement line", 13, false,
         [](TSQLPlanOfficielComplet& m, TSQLPlanComptableOfficiel&) { m.IdSoldeDebitMoins = "DM2"; }, true,
         [](const TSQLPlanComptableOfficiel& p) { EXPECT_EQ(p.IdSoldeDebitMoins, "DM2"); }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case gets its own model and base row, so an alteration made by one cannot reach the
        // next.
        TSQLPlanOfficielComplet modele = Modele();
        TSQLPlanComptableOfficiel plan = Aligne(modele);
        c.prepare(modele, plan);
        EXPECT_EQ(UpdateFromBPOfficiel(plan, modele, c.typeBase, c.perso), c.change);
        c.verifie(plan);
        // A second merge with the same arguments must find nothing left to do, whatever the first
        // one reported. This catches a column that is reported as different but never copied.
        EXPECT_FALSE(UpdateFromBPOfficiel(plan, modele, c.typeBase, c.perso));
    }
}

TEST(PlanBaseParametrage, UpdateFromBPInterneTakesFiveColumns)
{
    TSQLPlanInterne modele;
    modele.Numero = "100";
    modele.Intitule = "Cotisations";
    modele.Credit = true;
    modele.ComptePere = "1";
    modele.Ordre = 4;
    modele.Niveau = 2;
    modele.CompteTerminal = true;
    modele.Comptable = true;

    TSQLPlanComptableInterne plan;
    // The number is set by hand to pair the row with its model. The five columns taken are the
    // label, nature, parent, order and Comptable flag.
    plan.Numero = "100";
    EXPECT_TRUE(UpdateFromBPInterne(plan, modele, 13));
    EXPECT_EQ(plan.Intitule, "Cotisations");
    EXPECT_TRUE(plan.Credit);
    EXPECT_TRUE(plan.Comptable);
    EXPECT_EQ(plan.ComptePere, "1");
    EXPECT_EQ(plan.Ordre, 4);
    // The model has level 2 and is terminal, but the merge leaves both columns at the base row's
    // own values, here the defaults 0 and false.
    EXPECT_EQ(plan.Niveau, 0);
    EXPECT_FALSE(plan.CompteTerminal);
    EXPECT_FALSE(UpdateFromBPInterne(plan, modele, 13));

    // Only the order moves, from 4 to 5, which shows that this one column is enough to report a
    // change.
    modele.Ordre = 5;
    EXPECT_TRUE(UpdateFromBPInterne(plan, modele, 13));
    EXPECT_EQ(plan.Ordre, 5);
}

// Holds a reference database with two internal accounts, 1 and its child 100, and an empty base to
// create the chart in. Both live in memory and are rebuilt for each test.
class CreationPlanInterne : public ::testing::Test {
protected:
    CreationPlanInterne()
        : bp_(":memory:", session::CreateModelBaseParametrage("BP")),
          base_(":memory:", data::CreateModelArdela("membres"))
    {
        bp_.CreateMissingTables();
        base_.CreateMissingTables();
        for (const auto& [numero, pere, terminal] :
             {std::tuple{"1", "", false}, std::tuple{"100", "1", true}}) {
            TSQLPlanInterne modele;
            modele.Numero = numero;
            modele.Intitule = std::string("Compte ") + numero;
            modele.ComptePere = pere;
            modele.CompteTerminal = terminal;
            modele.Credit = true;
            // The terminal flag also gives the place in the tree: account 1 gets level 1 and order
            // 1, and account 100 gets level 2 and order 2.
            modele.Niveau = terminal ? 2 : 1;
            modele.Ordre = terminal ? 2 : 1;
            modele.Comptable = terminal;
            bp_.Add(modele);
        }
    }

    // Shared by the direct and the batch test, so both ways of writing are held to the same
    // result. A failed ASSERT leaves this helper only, not the test that called it.
    void VerifiePlans()
    {
        const auto plans = base_.RetrieveList(TSQLPlanComptableInterne::StaticClass(), "", {});
        ASSERT_EQ(plans.size(), 2u);
        const auto& feuille = dynamic_cast<const TSQLPlanComptableInterne&>(*plans[1]);
        EXPECT_EQ(feuille.Numero, "100");
        EXPECT_EQ(feuille.Intitule, "Compte 100");
        EXPECT_EQ(feuille.ComptePere, "1");
        // UpdateFromBPInterne copies neither the terminal flag nor the level, so these two checks
        // show that creation carries them over as well.
        EXPECT_TRUE(feuille.CompteTerminal);
        EXPECT_TRUE(feuille.Credit);
        EXPECT_TRUE(feuille.Comptable);
        EXPECT_EQ(feuille.Niveau, 2);
        EXPECT_EQ(feuille.Ordre, 2);
        EXPECT_EQ(feuille.Exercice.value, 2025);

        // Sorting by sector and then user fixes the order of the copies, so they can be compared
        // by position with the pairs below: 2 sectors for 2 users give 4 copies of account 100.
        const auto copies =
            base_.RetrieveList(TSQLPlanComptableInterneUser::StaticClass(),
                               "Numero=? order by Secteur, Utilisateur", {foundation::Value("100")});
        ASSERT_EQ(copies.size(), 4u);
        const std::vector<std::pair<data::TID, data::TID>> attendus = {{1, 5}, {1, 6}, {2, 5}, {2, 6}};
        for (std::size_t i = 0; i < copies.size(); ++i) {
            const auto& copie = dynamic_cast<const TSQLPlanComptableInterneUser&>(*copies[i]);
            EXPECT_EQ(copie.Secteur.value, attendus[i].first);
            EXPECT_EQ(copie.Utilisateur.value, attendus[i].second);
            EXPECT_EQ(copie.Exercice.value, 2025);
            EXPECT_TRUE(copie.CompteTerminal);
            EXPECT_EQ(copie.Ordre, 2);
            EXPECT_EQ(copie.Intitule, "Compte 100");
        }
    }

    data::TSQLRestLocal bp_;
    data::TSQLRestLocal base_;
};

TEST_F(CreationPlanInterne, TheYearsChartAndItsCopiesComeFromTheModel)
{
    foundation::TProgress progression(1);
    std::vector<std::string> messages;
    progression.SetOnProgress([&](int, int, const std::string& msg) { messages.push_back(msg); });
    CreateFromBaseParametrage(base_, bp_, 2025, {1, 2}, {5, 6}, nullptr, &progression);
    VerifiePlans();
    // The callback collects every message, and only those equal to "PlanInterne" are counted. The
    // total number received is printed if the count is wrong.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "PlanInterne"), 3) << messages.size();
}

TEST_F(CreationPlanInterne, ThroughABatchNothingIsWrittenBeforeItIsSent)
{
    data::TSQLBatch batch(base_, TSQLPlanComptableInterne::StaticClass());
    CreateFromBaseParametrage(base_, bp_, 2025, {1, 2}, {5, 6}, &batch, nullptr);
    // The batch holds 2 chart rows plus 2 accounts for 2 sectors and 2 users, which is 8 copies,
    // so 10 in all. The copies travel in the same batch even though it was opened on the chart's
    // class.
    EXPECT_EQ(batch.Count(), 10u);
    // The base must still be empty here, as the rows are written only by BatchSend. Creation
    // therefore cannot count on reading its new accounts back while it fills a batch.
    EXPECT_TRUE(base_.RetrieveList(TSQLPlanComptableInterne::StaticClass(), "", {}).empty());
    base_.BatchSend(batch);
    VerifiePlans();
}

} // namespace
} // namespace ardela::accounting
