/*
 * Registers the record base classes with the descriptor system, derives SQL table names from class
 * names and creates records from a descriptor.
 */
#include "data/orm/sql_record.h"

#include "data/errors/qd_exceptions.h"
#include "foundation/messages/checked_cast.h"

namespace ardela::data {

ARDELA_DEFINE_PERSISTENT(TSQLRecord) {}

ARDELA_DEFINE_PERSISTENT(TSQLRecordTimed)
{
    // TSQLRecordProperties looks these two columns up by these exact words, so both places must
    // change together.
    c.Add("Created", &TSQLRecordTimed::Created);
    c.Add("Modified", &TSQLRecordTimed::Modified);
}

std::string TSQLRecord::SQLTableNameOf(const ClassDescriptor& table)
{
    // the ORM's own tables drop "TSQLRecord" (TSQLRecordTableDeleted is TableDeleted)
    const std::string& name = table.Name();
    // The longer prefix is tested first; TSQLRecord itself, ten characters long, falls through and
    // gives Record.
    if (name.starts_with("TSQLRecord") && name.size() > 10) {
        return name.substr(10);
    }
    return name.starts_with("TSQL") ? name.substr(4) : name;
}

void TSQLRecord::ComputeFieldsBeforeWrite(TSQLRest&) {}

std::unique_ptr<TSQLRecord> TSQLRecord::CreateOf(const ClassDescriptor& table)
{
    if (!table.InheritsFrom(StaticClass()) || !table.CanCreate()) {
        throw EQDConnection(table.Name() + " n'est pas une classe de table");
    }
    return foundation::CheckedOwnerCast<TSQLRecord>(table.Create());
}

} // namespace ardela::data
