#pragma once

#include "data/orm/sql_record.h"

#include <string>
#include <vector>

namespace ardela::data {

// An index on one or several columns of a table, in that order.
struct TSQLIndexDeclaration {
    std::vector<std::string> fields;
    bool unique = false;
    // The rows the index covers, a condition on the table's columns and constants only; empty:
    // every row.
    std::string where{};
};

// The indexes that table classes declare besides those the ORM makes for reference and version
// columns; opening a base creates those it lacks.
class TSQLTableIndexes {
public:
    static void Add(const ClassDescriptor& table, std::vector<std::string> fields, bool unique = false);
    // A unique index of the rows that the condition holds (a legal number among the rows that
    // carry one).
    static void AddUniqueWhere(const ClassDescriptor& table, std::vector<std::string> fields,
                               std::string where);
    // Those of the class and of its ancestors, ancestors first. Runs the data
    // layer's registration first (RegisterDataLayer), so that its tables' own are never missed.
    static std::vector<TSQLIndexDeclaration> Of(const ClassDescriptor& table);

    // A column that always equals the row's ID, whatever path inserts or updates the row
    // (ORM, dataset, batch, plain SQL): opening a base brings the rows in line, before the
    // indexes, and keeps them so by triggers.
    static void AddEgalID(const ClassDescriptor& table, std::string field);
    static std::vector<std::string> EgalIDOf(const ClassDescriptor& table);
};

} // namespace ardela::data
