// The calendar screen, which keeps no base and is ready as soon as it is made.
#include "ui/screens/calendrier_ardela.h"

#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

TEST(CalendrierArDeLaTest, IsConnectedAndFillsItsParentAsSoonAsMade)
{
    QWidget hote;
    hote.resize(640, 480);
    auto* calendrier = new TCalendrierArDeLa(&hote);
    EXPECT_TRUE(calendrier->Connecter());
    EXPECT_EQ(calendrier->Base(), nullptr) << "it keeps no base";
    EXPECT_FALSE(calendrier->isHidden());
    EXPECT_EQ(calendrier->geometry(), hote.rect());
}

} // namespace
} // namespace ardela::ui
