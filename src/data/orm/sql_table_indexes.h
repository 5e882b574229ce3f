#pragma once

#include "data/orm/sql_record.h"

#include <string>
#include <vector>

namespace ardela::data {

// An index on one or several columns of a table, in that order.
struct TSQLIndexDeclaration {
    std::vector<std::string> fields;
    bool unique = false;
};

// The indexes that table classes declare besides those the ORM makes for reference and version
// columns; opening a base creates those it lacks.
class TSQLTableIndexes {
public:
    static void Add(const ClassDescriptor& table, std::vector<std::string> fields, bool unique = false);
    // Those of the class and of its ancestors, ancestors first. Runs the data
    // layer's registration first (RegisterDataLayer), so that its tables' own are never missed.
    static std::vector<TSQLIndexDeclaration> Of(const ClassDescriptor& table);
};

} // namespace ardela::data
