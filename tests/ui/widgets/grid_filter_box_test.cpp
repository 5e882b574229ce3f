#include "ui/widgets/grid_filter_box.h"

#include "data/filters/filter_expression_writer.h"
#include "testing/data/sample_people.h"
#include "testing/foundation/scripted_interaction.h"
#include "ui/widgets/cadre_grille_quantum_grid.h"
#include "ui/widgets/grid_filter_builder.h"
#include "ui/widgets/grid_layout_store.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

class GridFilterBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid_.SetDataset(people_.get());
        grid_.resize(700, 400);
        grid_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid_));
        box_ = grid_.FilterBox();
    }

    std::unique_ptr<data::TQDMemoryTable> people_ = ardela::testing::SamplePeople();
    TCadreGrilleQuantumGrid grid_;
    TGridFilterBox* box_ = nullptr;
};

// The bar shows while the view has a filter, with its text, and its check box switches it off
// and on without losing it; the clear button empties it.
TEST_F(GridFilterBox, FollowsTheViewsFilter)
{
    EXPECT_FALSE(box_->isVisible());
    grid_.AddFilterLike(true, "Nom", "Du%");
    EXPECT_TRUE(box_->isVisible());
    EXPECT_TRUE(box_->ActiveCheck()->isChecked());
    EXPECT_EQ(box_->FilterText()->text(), QStringLiteral("Nom LIKE 'Du%'"));
    EXPECT_EQ(grid_.RecordFilterCount(), 3);

    QTest::mouseClick(box_->ActiveCheck(), Qt::LeftButton);
    EXPECT_FALSE(grid_.Filtered());
    EXPECT_EQ(grid_.RecordFilterCount(), 5);
    EXPECT_TRUE(box_->isVisible());
    EXPECT_EQ(box_->FilterText()->text(), QStringLiteral("Nom LIKE 'Du%'"));
    QTest::mouseClick(box_->ActiveCheck(), Qt::LeftButton);
    EXPECT_TRUE(grid_.Filtered());
    EXPECT_EQ(grid_.RecordFilterCount(), 3);

    // The filter row adds to the same filter.
    grid_.ApplyFilterRow("Prenom", "A");
    EXPECT_EQ(box_->FilterText()->text(), QStringLiteral("Nom LIKE 'Du%' AND Prenom LIKE 'A%'"));

    QTest::mouseClick(box_->ClearButton(), Qt::LeftButton);
    EXPECT_TRUE(grid_.ViewFilter().IsEmpty());
    EXPECT_FALSE(box_->isVisible());
    EXPECT_EQ(grid_.RecordFilterCount(), 5);
    EXPECT_TRUE(grid_.FilterRowEdit("Prenom")->text().isEmpty());
}

// The ten filters used last, the last first, each once; choosing one applies it again.
TEST_F(GridFilterBox, KeepsTheTenLastFiltersAndAppliesThemAgain)
{
    for (int id = 1; id <= 12; ++id) {
        grid_.AddFilterEqual(true, "ID", id);
    }
    grid_.AddFilterEqual(true, "ID", 11);
    ASSERT_EQ(box_->Recent().size(), TGridFilterBox::kRecentCount);
    EXPECT_EQ(box_->Recent()[0], "ID = 11");
    EXPECT_EQ(box_->Recent()[1], "ID = 12");
    EXPECT_EQ(box_->Recent()[2], "ID = 10");
    EXPECT_EQ(box_->Recent().back(), "ID = 3");

    const QList<QAction*> items = box_->RecentButton()->menu()->actions();
    ASSERT_EQ(items.size(), 10);
    items[3]->trigger();
    EXPECT_EQ(grid_.GetFilter(), "ID = 9");
    EXPECT_EQ(grid_.RecordFilterCount(), 0);
    EXPECT_EQ(box_->Recent()[0], "ID = 9");
}

// The customize button opens the builder on the view's filter; its OK replaces the filter.
TEST_F(GridFilterBox, CustomizeOpensTheBuilderOnTheFilter)
{
    grid_.ApplyFilterRow("Nom", "Du");
    QTest::mouseClick(box_->CustomizeButton(), Qt::LeftButton);
    auto* builder = grid_.findChild<TGridFilterBuilder*>();
    ASSERT_NE(builder, nullptr);
    EXPECT_TRUE(builder->isVisible());
    QTreeWidgetItem* root = builder->RootGroup();
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(builder->ValueEdit(root->child(0))->text(), QStringLiteral("Du%"));

    QTreeWidgetItem* added = builder->AddCondition(root);
    builder->FieldCombo(added)->setCurrentIndex(builder->FieldCombo(added)->findData("Prenom"));
    builder->OperatorCombo(added)->setCurrentIndex(static_cast<int>(TGridFilterBuilderOperator::boNotEqual));
    QTest::keyClicks(builder->ValueEdit(added), "Luc");
    builder->accept();

    EXPECT_EQ(grid_.GetFilter(), "Nom LIKE 'Du%' AND Prenom <> 'Luc'");
    EXPECT_EQ(grid_.RecordFilterCount(), 2);
    EXPECT_EQ(box_->FilterText()->text(), QStringLiteral("Nom LIKE 'Du%' AND Prenom <> 'Luc'"));
}

// A stored filter that the builder cannot show is refused when the builder is asked for, and
// stays as it is.
TEST_F(GridFilterBox, AFilterTheBuilderCannotShowStays)
{
    ardela::testing::ScriptedInteraction interaction;
    TGridLayout layout;
    layout.Columns = grid_.CurrentColumns();
    layout.Filter = "ID = Montant";
    layout.FilterActive = true;
    ASSERT_TRUE(grid_.StreamToFiltre(WriteGridLayout(layout)));
    EXPECT_TRUE(box_->isVisible());

    QTest::mouseClick(box_->CustomizeButton(), Qt::LeftButton);
    EXPECT_EQ(grid_.findChild<TGridFilterBuilder*>(), nullptr);
    ASSERT_EQ(interaction.Dialogs().size(), 1u);
    EXPECT_EQ(interaction.Dialogs()[0].text, "Ce filtre ne peut pas être modifié dans l'éditeur de filtre.");
    EXPECT_EQ(grid_.ViewFilter().Text(), "ID = Montant");
}

} // namespace
} // namespace ardela::ui
