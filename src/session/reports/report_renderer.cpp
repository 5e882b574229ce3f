/*
 * Keeps the process's one renderer in an atomic pointer, so installing and fetching it from
 * different threads is no data race.
 */
#include "session/reports/report_renderer.h"

#include <atomic>

namespace ardela::session {

namespace {
std::atomic<IReportRenderer*>& Installed()
{
    static std::atomic<IReportRenderer*> renderer{nullptr};
    return renderer;
}
} // namespace

void InstallReportRenderer(IReportRenderer* Renderer)
{
    Installed().store(Renderer);
}

IReportRenderer* InstalledReportRenderer()
{
    return Installed().load();
}

} // namespace ardela::session
