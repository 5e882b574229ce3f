#pragma once

// Ticks of the inactivity time-out driven by the test.
#include "ui/shell/inactivite.h"

#include <functional>

namespace ardela::ui {

class ManualTickSource : public ITickSource {
public:
    void Start(std::function<void()> onTick) override
    {
        onTick_ = std::move(onTick);
        active_ = true;
    }
    void Stop() override { active_ = false; }
    bool Active() const override { return active_; }
    // Ticks while the source runs, as a stopped timer would not.
    void Tick(int n = 1)
    {
        for (int i = 0; i < n && active_; ++i) {
            onTick_();
        }
    }

private:
    std::function<void()> onTick_;
    bool active_ = false;
};

} // namespace ardela::ui
