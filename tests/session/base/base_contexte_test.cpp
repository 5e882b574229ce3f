#include "session/base/base_comptable_fixture.h"
#include "session/base/base_parts.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ardela::session {
namespace {

using testing::BaseComptable;
using BaseContexte = BaseComptable;

// An engine whose chart preparation fails.
class MoteurEnPanne : public testing::MoteurEnregistreur {
public:
    void PrepareAllPlans(IBaseComptable&, TContexteComptableCustom&, bool, foundation::TProgress*) override
    {
        throw std::runtime_error("plans impossibles");
    }
};

TEST_F(BaseContexte, EveryChangeOfYearOrSectorPreparesTheUsersChartsThroughTheEngine)
{
    TBase& base = Ouvre();
    EXPECT_EQ(moteur_->plansPrepares, std::vector<TID>{2024});
    base.MetAJourContexteAndCo(2025, 1, false, nullptr);
    base.MetAJourContexteAndCo(2025, 1, false, nullptr); // no change: nothing prepared
    EXPECT_EQ(moteur_->plansPrepares, (std::vector<TID>{2024, 2025}));

    // a failed preparation is the caller's to show, never swallowed
    TBase::SetMoteurComptable(std::make_shared<MoteurEnPanne>());
    EXPECT_THROW(base.MetAJourContexteAndCo(2024, 1, false, nullptr), std::runtime_error);
}

} // namespace
} // namespace ardela::session
