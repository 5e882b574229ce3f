/*
 * Builds an audit trail record from an action about to be written, or from a stored row. In the
 * first case Own takes the action, links it back to the record and copies its code before the
 * constructor asks it for its identifier and text. In the second, the columns are copied and the
 * action is re-created from its stored text.
 */
#include "data/audit/piste_audit_record.h"

#include "data/model/sql_piste_audit.h"

namespace ardela::data {

TPisteAuditRecord::TPisteAuditRecord(std::unique_ptr<TPisteAuditAction> action)
{
    Own(std::move(action));
}

TPisteAuditRecord::TPisteAuditRecord(foundation::TDateTime createdDate, std::string aUser,
                                     std::int64_t aExercice, std::unique_ptr<TPisteAuditAction> aAction,
                                     const std::string& aDescription, const std::string& codeDetail)
    : CreatedDate(createdDate), CreatedUser(std::move(aUser)), Exercice(aExercice)
{
    Own(std::move(aAction));
    if (!codeDetail.empty()) {
        CodeDetail = codeDetail;
    }
    // Without an action the given description stands alone, and Identifiant and ActionClass stay
    // empty.
    if (action_ == nullptr) {
        description_ = aDescription;
        return;
    }
    ActionClass = ActionClassName(*action_);
    Identifiant = action_->BuildId();
    // the action's text may name the record's user, exercise and detail: they are set by now
    description_ = action_->GetDescription();
    if (!aDescription.empty()) {
        description_ += " : " + aDescription;
    }
}

void TPisteAuditRecord::Own(std::unique_ptr<TPisteAuditAction> action)
{
    action_ = std::move(action);
    if (action_ != nullptr) {
        // The action keeps this record's address, so the record must stay in place while it owns
        // the action.
        action_->FRecord = this;
        Code = action_->GetCode();
        CodeDetail = action_->GetCodeDetail();
    }
}

std::string TPisteAuditRecord::Description() const
{
    if (description_.empty() && action_ != nullptr) {
        return action_->GetDescription();
    }
    return description_;
}

void TPisteAuditRecord::LoadFromSQL(const TSQLPisteAudit& src)
{
    CreatedDate = src.CreatedDate;
    Exercice = src.Exercice.value;
    CreatedUser = src.CreatedUser;
    description_ = src.Description;
    Identifiant = src.Identifiant;
    Code = src.Code;
    ActionClass.clear();
    CodeDetail.clear();
    // Assigned directly, since Own would replace the Code and CodeDetail set above with the
    // action's.
    action_ = TPisteAuditAction::CreateActionFromString(src.Action, src.Data);
}

} // namespace ardela::data
