/*
 * Tests ActiveControles, which enables or disables the children of a widget: the direct ones
 * alone, or the deeper ones too when the last argument is true.
 */
#include "ui/foundation/control_utils.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

TEST(ActiveControles, DirectChildrenOrAll)
{
    QWidget form;
    auto* edit = new QLineEdit(&form);
    auto* group = new QGroupBox(&form);
    auto* inner = new QCheckBox(group);

    ActiveControles(&form, false, false);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(group->isEnabled());
    // Disabled with its group, but its own flag was left alone.
    EXPECT_FALSE(inner->testAttribute(Qt::WA_ForceDisabled));

    ActiveControles(&form, true, false);
    ActiveControles(group, false, false);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_FALSE(inner->isEnabled());

    ActiveControles(&form, true, true);
    EXPECT_TRUE(group->isEnabled());
    EXPECT_TRUE(inner->isEnabled());

    // Recursion gives inner its own explicit disable, recorded by WA_ForceDisabled, where the
    // first call only let it inherit the state of group.
    ActiveControles(&form, false, true);
    EXPECT_TRUE(inner->testAttribute(Qt::WA_ForceDisabled));
}

} // namespace
} // namespace ardela::ui
