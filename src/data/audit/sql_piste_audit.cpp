#include "data/audit/sql_piste_audit.h"

#include "data/model/records_member_base.h"
#include "data/orm/sql_table_indexes.h"
#include "data/orm/syn_filtre_validation.h"

namespace ardela::data {

ARDELA_DEFINE_PERSISTENT(TSQLPisteAudit)
{
    using C = TSQLPisteAudit;
    c.Add("Action", &C::Action).Size(50);
    c.Add("Code", &C::Code);
    c.Add("CodeDetail", &C::CodeDetail);
    c.Add("CreatedDate", &C::CreatedDate);
    c.Add("CreatedUser", &C::CreatedUser).Size(100);
    c.Add("Data", &C::Data);
    c.Add("Description", &C::Description);
    c.Add("Exercice", &C::Exercice);
    c.Add("Identifiant", &C::Identifiant);
    c.Add("version", &C::version);
    c.Add("IsDataConsultable", &C::IsDataConsultable);
    c.Add("Intitule", &C::Intitule);
    c.Add("GDHDate", &C::GDHDate);
    c.Add("CreatedUserSUID", &C::CreatedUserSUID);
}

namespace {

// The trail is searched by time, user, action and code. The filter-and-validate step runs only
// when a caller asks for it: the writer stores rows with an empty Action.
const bool kModelHooks = [] {
    for (const char* field : {"CreatedDate", "CreatedUser", "Action", "Code"}) {
        TSQLTableIndexes::Add(TSQLPisteAudit::StaticClass(), {field});
    }
    TSynFilterRegistry::AddTrimNonVoid(TSQLPisteAudit::StaticClass(),
                                       {"CreatedDate", "CreatedUser", "Exercice", "Action"});
    return true;
}();

} // namespace

} // namespace ardela::data
