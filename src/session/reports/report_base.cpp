#include "session/reports/report_base.h"

namespace ardela::session {

TReportBase::~TReportBase()
{
    if (FOnDestroy) {
        FOnDestroy(*this);
    }
}

} // namespace ardela::session
