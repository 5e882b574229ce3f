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

    // Columns named `prefixe` followed by a civil year, one a year: the class declares those of
    // the years it knew, a base grows the later ones (opening it adds them up to the next
    // civil year; a writer adds the one it needs). No limit of year is built in.
    static void AddAnnuelles(const ClassDescriptor& table, std::string prefixe);
    // The prefix of the table's yearly columns; empty when it has none.
    static std::string AnnuellesOf(const ClassDescriptor& table);
    // The year of a column of the family ("Cerfa2031" → 2031), or 0 for any other name.
    static int AnneeDeColonne(const std::string& prefixe, const std::string& colonne);
    // The column of a year; raises for a year that is not one of four digits.
    static std::string ColonneAnnuelle(const std::string& prefixe, int annee);
};

} // namespace ardela::data
