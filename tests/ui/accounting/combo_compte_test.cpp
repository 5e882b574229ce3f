/*
 * Takes an account drop-down from its first filling to a choice written back, on two in-memory
 * tables: a chart of accounts and a one-row entry table. The module decides which accounts are
 * offered, the menu changes that through the module, and the combo shows the result. The field's
 * current account stays in the list even if hidden, so the items depend on the field as well as on
 * the menu.
 */
#include "ui/accounting/combo_compte.h"

#include "data/connection/qd_memory_table.h"
#include "testing/data/dataset_rows.h"
#include "ui/accounting/menu_comptes.h"

#include <QAction>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using accounting::TItemMenuCompte;
using accounting::TypeComboCompte;
using data::TFieldType;
using data::testing::AddRow;
using foundation::Value;

TEST(ComboCompte, TheMenuNarrowsTheItemsAndAChoiceIsWrittenToTheField)
{
    data::TQDMemoryTable plan;
    plan.AddFieldDef("numero", TFieldType::ftString, 17);
    plan.AddFieldDef("Intitule", TFieldType::ftString, 50);
    plan.AddFieldDef("Visible", TFieldType::ftBoolean);
    plan.Open();
    AddRow(plan, {Value("706000"), Value("Quêtes"), Value(true)});
    AddRow(plan, {Value("706100"), Value("Ventes"), Value(false)});
    AddRow(plan, {Value("411000"), Value("Clients"), Value(true)});
    data::TQDMemoryTable entrees;
    entrees.AddFieldDef("CodeArticle", TFieldType::ftString, 17);
    entrees.Open();
    AddRow(entrees, {Value("706100")});

    TComboCompte combo(entrees, "CodeArticle", plan, "numero");
    accounting::TGestionSaisieDM module;
    module.SetUsage(
        {TypeComboCompte::ComboVisible, TypeComboCompte::ComboCredit, TypeComboCompte::ComboTiers});
    module.SetComboBox(&combo);
    // Fills the combo, so the usage and the combo have to be set on the module before it.
    module.UpdateDataSet();
    // the hidden account of the field is offered with the others of its kind
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), "706000 - Quêtes");
    EXPECT_EQ(combo.currentText(), "706100 - Ventes");

    TMenuComptes menu(module, &combo);
    menu.Action(TItemMenuCompte::ParIntitule)->trigger();
    EXPECT_EQ(combo.itemText(0), "Quêtes - 706000");

    combo.setCurrentIndex(0);
    // Changing the index from code does not emit activated, which Qt keeps for a user's choice, so
    // the signal is sent by hand to get the field written.
    emit combo.activated(0);
    EXPECT_EQ(entrees.State(), data::TDataSetState::dsEdit);
    EXPECT_EQ(entrees.FieldValue("CodeArticle").ToText(), "706000");
    entrees.Post();
    menu.Action(TItemMenuCompte::Tiers)->trigger();
    // The field now holds 706000, so the hidden 706100 has lost its reason to be listed; 411000
    // comes in and the count stays at two.
    EXPECT_EQ(combo.count(), 2) << "visible accounts of the kind and customers";
    EXPECT_EQ(combo.itemData(1).toString(), "411000");
}

} // namespace
} // namespace ardela::ui
