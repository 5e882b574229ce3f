#pragma once

#include "data/audit/piste_audit_action.h"

#include <memory>
#include <string>
#include <vector>

namespace ardela::data {

class TSQLPisteAudit;

// One event of the audit trail: being written (the writer fills it from its action), or read
// back from a row (its action re-created from the stored class name and XML data).
class TPisteAuditRecord {
public:
    // A record owning the action (none allowed), the action's code and detail copied.
    explicit TPisteAuditRecord(std::unique_ptr<TPisteAuditAction> action = nullptr);
    // The record of an event being written: the stored class name, identifier, code and code
    // detail come from the action (`codeDetail`, when not empty, replaces the detail); a
    // description that is not empty follows the action's own after " : ".
    TPisteAuditRecord(foundation::TDateTime createdDate, std::string aUser, std::int64_t aExercice,
                      std::unique_ptr<TPisteAuditAction> aAction, const std::string& aDescription,
                      const std::string& codeDetail = {});
    TPisteAuditRecord(const TPisteAuditRecord&) = delete;
    TPisteAuditRecord& operator=(const TPisteAuditRecord&) = delete;

    std::string Identifiant;
    foundation::TDateTime CreatedDate;
    std::string CreatedUser;
    std::int64_t Exercice = 0;
    std::string ActionClass;
    int Code = 0;
    std::string CodeDetail;
    foundation::TDateTime BatchID; // not filled by any operation

    const TPisteAuditAction* Action() const { return action_.get(); }
    // The stored description; when empty, the action's own.
    std::string Description() const;
    void SetDescription(std::string description) { description_ = std::move(description); }

    // The event of a row; its action, re-created without owning record, is none when the row's
    // class name is not registered. Unreadable data raises the XML reader's error.
    void LoadFromSQL(const TSQLPisteAudit& src);

private:
    void Own(std::unique_ptr<TPisteAuditAction> action);

    std::string description_;
    std::unique_ptr<TPisteAuditAction> action_;
};

// The events read back, in the order of the base.
using TPisteAuditRecordList = std::vector<std::unique_ptr<TPisteAuditRecord>>;

} // namespace ardela::data
