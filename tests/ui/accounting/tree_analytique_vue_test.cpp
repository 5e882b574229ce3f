// The analytic view over a small base: the grid names the code of its current row, the trees
// hand over the node chosen, a selection path finds its node again, and reloading the same chart
// in the same mode builds nothing again.
#include "ui/accounting/tree_analytique_vue.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "testing/foundation/temp_folder.h"
#include "ui/lists/cadre_grille_ardela_fc.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using accounting::TTreeAnalytiqueAffichage;
using foundation::Money;

// Builds a small local database with two analytic codes, two accounts and three ledger lines, and
// puts a TTreeAnalytique over it that shows them in the fixture's tree or grid. Reload picks the
// chart and the mode; the view then reports through two callbacks, which the fixture turns into
// records: choisis_ lists each node or row handed over with its balance, rechargements_ counts the
// real rebuilds. The tests compare these records, and the tree's texts read by Textes, with what
// the three lines must give.
class VueAnalytique : public ::testing::Test {
protected:
    VueAnalytique()
    {
        connection_ = data::TQDConnection::CreateLocal((folder_.path() / "membres.s3db").string());
        // The model is set before Connect, and the rows are added only once the connection is
        // open.
        connection_->Model = std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela("membres"));
        connection_->Connect();
        for (const auto& [numero, intitule] : {std::pair{"ATE", "Atelier"}, std::pair{"BUV", "Buvette"}}) {
            data::TSQLPlanAnalytique1User code;
            code.Exercice.value = 2024;
            code.Numero = numero;
            code.Intitule = intitule;
            Rest().Add(code);
        }
        for (const auto& [numero, intitule, credit] :
             {std::tuple{"706", "Ventes", true}, std::tuple{"606", "Achats", false}}) {
            data::TSQLPlanComptableOfficielUser compte;
            compte.Exercice.value = 2024;
            compte.Numero = numero;
            compte.Intitule = intitule;
            compte.Credit = credit;
            Rest().Add(compte);
        }
        // The whole data of the tests: ATE has 100 of credit on 706 and 30 of debit on 606, BUV
        // has 20 of debit on 606. Balances are credit minus debit, so 100, -30 and -20.
        Ligne("1", "ATE", "706", 0, 100);
        Ligne("2", "ATE", "606", 30, 0);
        Ligne("3", "BUV", "606", 20, 0);
        vue_ = std::make_unique<TTreeAnalytique>(
            *connection_,
            [](int) {
                // Builds the year's condition for a query: "(Exercice=2024)" without a prefix,
                // "(e.Exercice=2024)" with the prefix e. The year must be the one given to the
                // rows above, or nothing would match.
                const auto exercice = [](const std::string& prefix) {
                    return "(" + (prefix.empty() ? std::string() : prefix + ".") + "Exercice=2024)";
                };
                return accounting::TContexteAnalytique{2024, exercice, exercice, exercice};
            },
            &tree_, &grille_);
        vue_->OnChange = [this](void*, const accounting::TElementPlan& element) {
            choisis_.emplace_back(element.Numero(), element.SoldeCourant());
        };
        vue_->OnReload = [this](TTreeAnalytique&) { ++rechargements_; };
    }

    // Usable only once the constructor has created the connection.
    data::TSQLRest& Rest() { return *connection_->RestClient(); }

    // Amounts are whole currency units; a line carries either a debit or a credit, the other being
    // 0.
    void Ligne(const char* numero, const char* code, const char* compte, std::int64_t debit,
               std::int64_t credit)
    {
        data::TSQLEcriture ligne;
        ligne.Numero = numero;
        ligne.Exercice.value = 2024;
        ligne.CodeAnalytique1 = code;
        ligne.Compte = compte;
        ligne.MontantDebit = Money::FromUnits(debit);
        ligne.MontantCredit = Money::FromUnits(credit);
        Rest().Add(ligne);
    }

    // Reads two levels of the tree in display order, children indented by two spaces, so one
    // comparison covers both nesting and order.
    std::vector<std::string> Textes() const
    {
        std::vector<std::string> textes;
        for (int i = 0; i < tree_.topLevelItemCount(); ++i) {
            const QTreeWidgetItem* haut = tree_.topLevelItem(i);
            textes.push_back(haut->text(0).toStdString());
            for (int j = 0; j < haut->childCount(); ++j) {
                textes.push_back("  " + haut->child(j)->text(0).toStdString());
            }
        }
        return textes;
    }

    // Declared first, hence destroyed last: the connection to the file inside is gone by the time
    // the folder is.
    ardela::testing::TempFolder folder_;
    std::unique_ptr<data::TQDConnection> connection_;
    QTreeWidget tree_;
    TCadreGrille_ArDeLaFC grille_{nullptr, nullptr};
    // Declared after the connection, the tree and the grid it was given, so it is destroyed before
    // them.
    std::unique_ptr<TTreeAnalytique> vue_;
    std::vector<std::pair<std::string, Money>> choisis_;
    int rechargements_ = 0;
};

TEST_F(VueAnalytique, EachTreeModeShowsItsNodesAndHandsOverTheOneChosen)
{
    EXPECT_EQ(vue_->Plan(), 255);
    vue_->Reload(0, TTreeAnalytiqueAffichage::taaNormal);
    EXPECT_FALSE(tree_.isHidden());
    EXPECT_TRUE(grille_.isHidden());
    // The accounts come out by number although 706 was inserted before 606. BUV has no 706 below
    // it, since no line joins the two.
    EXPECT_EQ(Textes(), (std::vector<std::string>{"ATE Atelier", "  606 Achats", "  706 Ventes",
                                                  "BUV Buvette", "  606 Achats"}));
    EXPECT_TRUE(choisis_.empty()) << "building the tree chooses nothing";
    EXPECT_EQ(rechargements_, 1);

    // A path is the parent's number, a backslash and the child's number. Setting it selects the
    // node and hands it over once through OnChange.
    vue_->SetPathSelect("ATE\\706");
    EXPECT_EQ(vue_->PathSelect(), "ATE\\706");
    EXPECT_EQ(choisis_, (std::vector<std::pair<std::string, Money>>{{"706", Money::FromUnits(100)}}));

    vue_->Reload(0, TTreeAnalytiqueAffichage::taaNormal);
    EXPECT_EQ(rechargements_, 1) << "the same chart in the same mode is not built again";
    EXPECT_EQ(vue_->PathSelect(), "ATE\\706");

    vue_->Reload(0, TTreeAnalytiqueAffichage::taaCompta);
    EXPECT_EQ(rechargements_, 2);
    // The same three lines nested the other way round: accounts on top, codes below.
    EXPECT_EQ(Textes(), (std::vector<std::string>{"606 Achats", "  ATE Atelier", "  BUV Buvette",
                                                  "706 Ventes", "  ATE Atelier"}));
    EXPECT_EQ(vue_->PathSelect(), "") << "a new tree has no selection";
    vue_->SetPathSelect("606\\BUV");
    EXPECT_EQ(vue_->PathSelect(), "606\\BUV");
    // BUV has a single line on 606, debit 20 and credit 0, hence -20.
    EXPECT_EQ(choisis_.back(), (std::pair<std::string, Money>{"BUV", Money::FromUnits(-20)}))
        << "a code's balance is credit minus debit";
    // A path ending with the backslash names a top-level node, without a child.
    vue_->SetPathSelect("706\\");
    EXPECT_EQ(vue_->PathSelect(), "706\\");
    vue_->SetPathSelect("");
    vue_->SetPathSelect("9\\");
    EXPECT_EQ(vue_->PathSelect(), "706\\") << "an empty or unknown path changes nothing";
}

TEST_F(VueAnalytique, TheSimpleModeShowsTheChartInTheGridAndNamesTheCurrentCode)
{
    vue_->Reload(0, TTreeAnalytiqueAffichage::taaNormal);
    // Coming from a tree mode checks that the two widgets swap. The first Reload handed over
    // nothing, so what choisis_ holds below comes from the grid.
    vue_->Reload(0, TTreeAnalytiqueAffichage::taaSimple);
    EXPECT_TRUE(tree_.isHidden());
    EXPECT_FALSE(grille_.isHidden());
    auto* table = grille_.DataSet();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->RecordCount(), 2);
    ASSERT_EQ(choisis_.size(), 1U) << "the first row is handed over once loaded";
    // Moves the current row from the first to the second of the two codes, which must hand over
    // the second.
    table->Last();
    ASSERT_EQ(choisis_.size(), 2U);
    EXPECT_NE(choisis_.front().first, choisis_.back().first) << "each row names its own code";

    vue_->Reload(0, TTreeAnalytiqueAffichage::taaCompta);
    EXPECT_EQ(grille_.DataSet(), nullptr) << "leaving the simple mode frees its table";
}

} // namespace
} // namespace ardela::ui
