#include "ui/widgets/grid_band_header.h"

#include "testing/data/sample_people.h"
#include "ui/widgets/cadre_grille_quantum_grid.h"

#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

class GridBandHeader : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid_.SetDataset(people_.get());
        grid_.resize(900, 400);
        grid_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid_));
    }

    int SectionLeft(int column) const
    {
        const QTableView* view = grid_.DBView();
        return view->frameWidth() + view->verticalHeader()->width() +
               view->horizontalHeader()->sectionViewportPosition(column);
    }
    int SectionWidth(int column) const { return grid_.DBView()->horizontalHeader()->sectionSize(column); }

    std::unique_ptr<data::TQDMemoryTable> people_ = ardela::testing::SamplePeople();
    TCadreGrilleQuantumGrid grid_;
};

TEST_F(GridBandHeader, TableViewHasNoBandRow)
{
    EXPECT_FALSE(grid_.BandHeader()->isVisible());
    EXPECT_TRUE(grid_.BandHeader()->Spans().empty());
}

// The fixed band stands over the first column, the main band over the others, and both follow
// the widths and the hiding of their columns.
TEST_F(GridBandHeader, BandsStandOverTheirColumnsAndFollowThem)
{
    grid_.SetBands({{"Identité", true, true}, {"Détails", true, false}});
    EXPECT_TRUE(grid_.BandHeader()->isVisible());
    std::vector<TGridBandSpan> spans = grid_.BandHeader()->Spans();
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].Caption, "Identité");
    EXPECT_EQ(spans[0].Left, SectionLeft(0));
    EXPECT_EQ(spans[0].Width, SectionWidth(0));
    EXPECT_EQ(spans[1].Caption, "Détails");
    EXPECT_EQ(spans[1].Left, SectionLeft(1));
    EXPECT_EQ(spans[1].Width, SectionWidth(1) + SectionWidth(2) + SectionWidth(3) + SectionWidth(4));

    grid_.DBView()->horizontalHeader()->resizeSection(0, 150);
    grid_.CacheColonne("Prenom");
    spans = grid_.BandHeader()->Spans();
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].Width, 150);
    EXPECT_EQ(spans[1].Left, SectionLeft(1));
    EXPECT_EQ(spans[1].Width, SectionWidth(1) + SectionWidth(3) + SectionWidth(4));

    // Columns built again for a new opening keep going to their bands.
    people_->Close();
    people_->Open();
    spans = grid_.BandHeader()->Spans();
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].Caption, "Identité");
}

// The captions are painted: the band row with captions differs from the same row without.
TEST_F(GridBandHeader, CaptionsArePainted)
{
    grid_.SetBands({{"Identité", true, true}, {"Détails", true, false}});
    QTest::qWait(0);
    const QImage withCaptions = grid_.BandHeader()->grab().toImage();
    grid_.SetBands({{"", true, true}, {"", true, false}});
    const QImage blank = grid_.BandHeader()->grab().toImage();
    ASSERT_FALSE(withCaptions.isNull());
    EXPECT_GT(withCaptions.height(), 0);
    EXPECT_NE(withCaptions, blank);
    // A hidden band draws nothing.
    grid_.SetBands({{"Identité", false, true}, {"Détails", true, false}});
    const std::vector<TGridBandSpan> spans = grid_.BandHeader()->Spans();
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].Caption, "Détails");
}

} // namespace
} // namespace ardela::ui
