#pragma once

#include "data/audit/piste_audit_action.h"

#include <memory>

namespace ardela::data {

// One event while it is written: when, by whom, in which exercise, and its action (owned).
struct TPisteAuditRecord {
    explicit TPisteAuditRecord(std::unique_ptr<TPisteAuditAction> action) : Action(std::move(action))
    {
        Action->FRecord = this;
    }
    TPisteAuditRecord(const TPisteAuditRecord&) = delete;
    TPisteAuditRecord& operator=(const TPisteAuditRecord&) = delete;

    foundation::TDateTime CreatedDate;
    std::string CreatedUser;
    std::int64_t Exercice = 0;
    std::string CodeDetail;
    std::unique_ptr<TPisteAuditAction> Action;
};

} // namespace ardela::data
