// The group box whose caption check box enables its content: what the tick, the box's own enabled
// state and the showing or hiding of the check box do to the children and to the click event.
#include "ui/widgets/vortan_group_box.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <vector>

namespace ardela::ui {
namespace {

// Builds a shown box holding two child widgets and a counter of click events. The check box is not
// there at first; each test that needs it turns it on.
class VortanGroupBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        box_.SetCaption(QStringLiteral("Relances"));
        auto* disposition = new QVBoxLayout(&box_);
        edit_ = new QLineEdit(&box_);
        bouton_ = new QPushButton(QStringLiteral("Envoyer"), &box_);
        disposition->addWidget(edit_);
        disposition->addWidget(bouton_);
        box_.SetOnClickCheckBox([this](TVortanGroupBox& sender) {
            // The event must name the box itself as its sender, not the inner check box.
            EXPECT_EQ(&sender, &box_);
            ++clics_;
        });
        // The width of 300 matters to the last test, where it limits the check box to 300 - 16 =
        // 284 pixels.
        box_.resize(300, 120);
        box_.show();
    }

    // The children's own state, whatever the box's.
    bool EnfantsActifs() const { return edit_->isEnabledTo(&box_) && bouton_->isEnabledTo(&box_); }
    // Not the negation of EnfantsActifs: if one child were enabled and the other disabled, both
    // helpers would return false, so a half-applied state fails either check.
    bool EnfantsInactifs() const { return !edit_->isEnabledTo(&box_) && !bouton_->isEnabledTo(&box_); }
    // Clicks near the left edge, where the tick mark is drawn. CheckBox() is used unchecked, so
    // the check box must be visible when this is called.
    void Clique()
    {
        QTest::mouseClick(box_.CheckBox(), Qt::LeftButton, {}, QPoint(6, box_.CheckBox()->height() / 2));
    }

    TVortanGroupBox box_;
    QLineEdit* edit_ = nullptr;
    QPushButton* bouton_ = nullptr;
    int clics_ = 0;
};

TEST_F(VortanGroupBoxTest, AnUntickedBoxKeepsItsChildrenDisabledUntilTheUserTicksIt)
{
    box_.SetCheckBoxVisible(true);
    ASSERT_NE(box_.CheckBox(), nullptr);
    EXPECT_TRUE(box_.Checked());
    EXPECT_EQ(box_.Caption(), "Relances");
    // The check box carries the caption while it is visible, so the group box's own title is
    // emptied and Caption() still returns the text.
    EXPECT_TRUE(box_.title().isEmpty());

    box_.SetChecked(false);
    EXPECT_FALSE(box_.Checked());
    EXPECT_TRUE(EnfantsInactifs());
    // The check box must escape the disabling of its siblings, or the user could not tick the box
    // again.
    EXPECT_TRUE(box_.CheckBox()->isEnabled());

    // Enabling the box itself must not override the unticked state of its content.
    box_.SetEnabled(true);
    EXPECT_TRUE(EnfantsInactifs());

    Clique();
    EXPECT_TRUE(box_.Checked());
    EXPECT_TRUE(EnfantsActifs());
    // One event for the user's click; the earlier SetChecked(false) raised none.
    EXPECT_EQ(clics_, 1);

    Clique();
    EXPECT_FALSE(box_.Checked());
    EXPECT_TRUE(EnfantsInactifs());
    EXPECT_EQ(clics_, 2);
}

// Without a check box, Checked() mirrors the box's enabled state. Writing it is ignored, so
// SetEnabled is the way to change the children.
TEST_F(VortanGroupBoxTest, WithoutCheckBoxCheckedIsTheBoxsEnabledStateAndWritingItDoesNothing)
{
    EXPECT_TRUE(box_.Checked());
    box_.SetChecked(false);
    EXPECT_TRUE(box_.Checked());
    EXPECT_TRUE(box_.isEnabled());
    EXPECT_TRUE(EnfantsActifs());
    EXPECT_EQ(clics_, 0);

    box_.SetEnabled(false);
    EXPECT_FALSE(box_.Checked());
    EXPECT_TRUE(EnfantsInactifs());
    box_.SetEnabled(true);
    EXPECT_TRUE(EnfantsActifs());
}

// The unticked state must not be lost with the check box: it turns into a disabled box, and the
// caption returns to the title.
TEST_F(VortanGroupBoxTest, HidingTheCheckBoxOfAnUntickedBoxDisablesTheBoxAndKeepsTheCaption)
{
    box_.SetCheckBoxVisible(true);
    box_.SetChecked(false);
    box_.SetCheckBoxVisible(false);
    EXPECT_EQ(box_.CheckBox(), nullptr);
    EXPECT_FALSE(box_.Enabled());
    EXPECT_FALSE(box_.Checked());
    EXPECT_EQ(box_.title(), "Relances");
    EXPECT_EQ(box_.Caption(), "Relances");
}

// The reverse conversion: the disabled state moves into the tick, and the box itself is enabled
// again so that its check box can be clicked.
TEST_F(VortanGroupBoxTest, ShowingTheCheckBoxOnADisabledBoxLeavesItUntickedButUsable)
{
    box_.SetEnabled(false);
    box_.SetCheckBoxVisible(true);
    EXPECT_TRUE(box_.Enabled());
    EXPECT_FALSE(box_.Checked());
    EXPECT_TRUE(EnfantsInactifs());
    EXPECT_TRUE(box_.CheckBox()->isEnabled());
    Clique();
    EXPECT_TRUE(EnfantsActifs());
}

TEST_F(VortanGroupBoxTest, ClickOnCheckChoosesWhetherWritingCheckedRaisesTheEventAUserClickRaisesItOnce)
{
    struct Cas {
        bool clickOnCheck;
        // Number of events expected from the SetChecked call alone.
        int parEcriture;
    };
    for (const Cas c : std::vector<Cas>{{false, 0}, {true, 1}}) {
        clics_ = 0;
        box_.SetCheckBoxVisible(true);
        box_.SetClickOnCheck(c.clickOnCheck);
        box_.SetChecked(false);
        EXPECT_EQ(clics_, c.parEcriture) << c.clickOnCheck;
        // Reset so that the user's click is counted apart from the write.
        clics_ = 0;
        Clique();
        EXPECT_EQ(clics_, 1) << c.clickOnCheck;
        // The click has ticked the box again, so hiding the check box leaves the box enabled and
        // the next turn starts from a ticked one.
        box_.SetCheckBoxVisible(false);
    }
}

TEST_F(VortanGroupBoxTest, TheCheckBoxSitsOnTheCaptionAndIsNoWiderThanTheBox)
{
    box_.SetCheckBoxVisible(true);
    const QFontMetrics metrics(box_.font());
    const auto* check = box_.CheckBox();
    EXPECT_EQ(check->x(), 8);
    EXPECT_EQ(check->y(), 0);
    EXPECT_EQ(check->height(), metrics.boundingRect(QStringLiteral("0")).height() + 2);
    // The caption's text width plus 20 pixels, as long as that fits in the box.
    EXPECT_EQ(check->width(), metrics.horizontalAdvance(QStringLiteral("Relances")) + 20);

    box_.SetCaption(QStringLiteral("Relances des membres dont la cotisation de l'année est impayée"));
    EXPECT_EQ(box_.Caption(), "Relances des membres dont la cotisation de l'année est impayée");
    // The long caption is capped to leave 8 pixels on each side, while Caption() above still
    // returns the full text. The pointer obtained earlier stays in use, so a caption change must
    // keep the same check box.
    EXPECT_EQ(check->width(), box_.width() - 16);
}

} // namespace
} // namespace ardela::ui
