/*
 * Checks the context menu of an account combo box and the one of an amount field, each against the
 * real module behind it. The fixture gives one in-memory account list to the module through a stub
 * control, so a click on a menu action can be followed down to the rows left in that list. The
 * usage has to be set before the menu is built, since the tests read the offered items straight
 * after construction. The amount test needs no fixture: it builds its own mode object and widgets.
 */
#include "ui/accounting/menu_comptes.h"

#include "data/connection/qd_memory_table.h"
#include "testing/data/dataset_rows.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using accounting::TItemMenuCompte;
using accounting::TypeComboCompte;
using data::TFieldType;
using data::testing::AddRow;
using data::testing::Column;
using foundation::Value;

// The account list of a combo box, over memory tables.
class Controle : public accounting::IControleCompte {
public:
    Controle(data::TQDMemoryTable& entrees, data::TQDMemoryTable& liste) : entrees_(entrees), liste_(liste) {}
    bool Enabled() const override { return true; }
    void SetEnabled(bool) override {}
    data::TQDCustomDataSet* DataSet() const override { return &entrees_; }
    std::string Champ() const override { return "CodeArticle"; }
    data::TQDCustomDataSet* Liste() const override { return &liste_; }
    std::string ChampListe() const override { return "numero"; }
    void AfficheColonne(int) override {}
    void Redessine() override {}

private:
    // Held by reference, not owned: both tables must outlive this control.
    data::TQDMemoryTable& entrees_;
    data::TQDMemoryTable& liste_;
};

class MenuComptes : public ::testing::Test {
protected:
    MenuComptes()
    {
        plan_.AddFieldDef("numero", TFieldType::ftString, 17);
        plan_.AddFieldDef("Visible", TFieldType::ftBoolean);
        plan_.Open();
        AddRow(plan_, {Value("706000"), Value(true)});
        // The one account that is not visible: its presence or absence in the list tells which
        // filter is applied.
        AddRow(plan_, {Value("706100"), Value(false)});
        AddRow(plan_, {Value("411000"), Value(true)});
        entrees_.AddFieldDef("CodeArticle", TFieldType::ftString, 17);
        entrees_.Open();
        AddRow(entrees_, {Value::Null()});
        // The usage comes before the combo box, and every test builds its menu only after this
        // constructor has run.
        module_.SetUsage(
            {TypeComboCompte::ComboVisible, TypeComboCompte::ComboCredit, TypeComboCompte::ComboTiers});
        module_.SetComboBox(&controle_);
    }

    // Declaration order matters: controle_ binds to both tables, and module_ receives the address
    // of controle_, so the tables are built first and destroyed last.
    data::TQDMemoryTable plan_;
    data::TQDMemoryTable entrees_;
    Controle controle_{entrees_, plan_};
    accounting::TGestionSaisieDM module_;
    QComboBox combo_;
};

TEST_F(MenuComptes, TheMenuShowsTheModulesItemsAndHandsItTheClicks)
{
    TMenuComptes menu(module_, &combo_);
    EXPECT_EQ(combo_.contextMenuPolicy(), Qt::CustomContextMenu);
    std::vector<QString> textes;
    for (QAction* action : menu.Menu()->actions()) {
        // Qt returns separators among the actions, so they are skipped to compare the texts alone.
        if (!action->isSeparator()) {
            textes.push_back(action->text());
        }
    }
    EXPECT_EQ(textes, (std::vector<QString>{"Afficher uniquement les comptes visibles",
                                            "Afficher tous les comptes", "Afficher les comptes de tiers",
                                            "Afficher/rechercher les comptes par leur numéro",
                                            "Afficher/rechercher les comptes par leur intitulé",
                                            "Opération courante", "Opération particulière"}));
    EXPECT_TRUE(menu.FiltrageEnAttente()) << "the list is filtered once the menu is made";
    EXPECT_TRUE(menu.Action(TItemMenuCompte::Visibles)->isChecked());
    EXPECT_FALSE(menu.Action(TItemMenuCompte::Tiers)->isChecked());
    EXPECT_FALSE(menu.Separateur(TItemMenuCompte::OperationCourante)->isVisible());

    menu.Action(TItemMenuCompte::Tiers)->trigger();
    EXPECT_TRUE(module_.Coche(TItemMenuCompte::Tiers));
    EXPECT_TRUE(menu.Action(TItemMenuCompte::Tiers)->isChecked());
    // Ticking the third-party item leaves the visible filter on: 706100 is still missing and the
    // rows keep their insertion order.
    EXPECT_EQ(Column(plan_, "numero"), (std::vector<std::string>{"706000", "411000"}));

    // the ticked item of a group, clicked again, gives the tick to the other
    menu.Action(TItemMenuCompte::Visibles)->trigger();
    EXPECT_FALSE(menu.Action(TItemMenuCompte::Visibles)->isChecked());
    EXPECT_TRUE(menu.Action(TItemMenuCompte::Tous)->isChecked());
    // With the tick moved to "all", 706100 is back in its place between the two others.
    EXPECT_EQ(Column(plan_, "numero"), (std::vector<std::string>{"706000", "706100", "411000"}));

    menu.Action(TItemMenuCompte::ParIntitule)->trigger();
    EXPECT_TRUE(module_.Coche(TItemMenuCompte::ParIntitule));
    EXPECT_FALSE(menu.Action(TItemMenuCompte::ParNumero)->isChecked());
}

TEST_F(MenuComptes, ItemsNotOfferedByTheUsageAreHidden)
{
    // Replaces the fixture's three usages by one before the menu exists, so the third-party and
    // operation items have nothing to show for.
    module_.SetUsage({TypeComboCompte::ComboVisible});
    TMenuComptes menu(module_, &combo_);
    EXPECT_TRUE(menu.Action(TItemMenuCompte::Tous)->isVisible());
    EXPECT_FALSE(menu.Action(TItemMenuCompte::Tiers)->isVisible());
    EXPECT_FALSE(menu.Separateur(TItemMenuCompte::ParNumero)->isVisible());
    EXPECT_FALSE(menu.Action(TItemMenuCompte::OperationCourante)->isVisible());
    EXPECT_FALSE(menu.Action(TItemMenuCompte::OperationParticuliere)->isVisible());
    EXPECT_TRUE(menu.Action(TItemMenuCompte::ParNumero)->isVisible());
}

TEST(MenuMontant, TheItemSwitchesTheModeAndTheLabel)
{
    // Starts without a typed comma: the last two digits are then the cents, so 12340 reads as
    // 123,40.
    accounting::TModeSaisieMontant mode(false);
    QLineEdit montant;
    QLabel label;
    TMenuMontant menu(mode, &montant, &label);
    EXPECT_EQ(menu.ItemVirgule()->text(), "Saisir la virgule");
    EXPECT_FALSE(menu.ItemVirgule()->isChecked());
    EXPECT_EQ(label.text(), "( 12340 => 123,40 €)");
    EXPECT_EQ(label.toolTip(), "Les deux derniers chiffres correspondent aux centimes");
    // One click must change three things together: the mode object, the tick and the label with
    // its tooltip.
    menu.ItemVirgule()->trigger();
    EXPECT_TRUE(mode.AvecVirgule());
    EXPECT_TRUE(menu.ItemVirgule()->isChecked());
    EXPECT_EQ(label.text(), "( 123,40 => 123,40 €)");
    EXPECT_EQ(label.toolTip(), "Pour entrer des centimes, vous devez saisir la virgule");
}

} // namespace
} // namespace ardela::ui
