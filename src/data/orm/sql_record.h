#pragma once

#include "data/orm/sql_id.h"
#include "foundation/descriptors/descriptor.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ardela::data {

class TSQLRest;

using foundation::ClassDescriptor;
using foundation::PropertyDescriptor;

// Root of the table classes: the integer primary key; every described property is a column.
class TSQLRecord : public foundation::Persistent {
    ARDELA_PERSISTENT(TSQLRecord, foundation::Persistent)

public:
    TID ID = 0;

    // The table of a class: its name less "TSQL" ("TSQLRecord" for the ORM's own tables).
    static std::string SQLTableNameOf(const ClassDescriptor& table);
    std::string SQLTableName() const { return SQLTableNameOf(ClassType()); }

    // A new record of that table class; raises for a class that is not a table.
    static std::unique_ptr<TSQLRecord> CreateOf(const ClassDescriptor& table);

    // Fills the columns that the table computes itself (a new SUID …) before the row is
    // added or updated, on either kind of store.
    virtual void ComputeFieldsBeforeWrite(TSQLRest& rest);
};

// A record whose creation and last change the ORM stamps from the server's clock.
class TSQLRecordTimed : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLRecordTimed, TSQLRecord)

public:
    foundation::TDateTime Created;
    foundation::TDateTime Modified;
};

} // namespace ardela::data
