/*
 * Builds an open in-memory table from a constant array, so that each call gives a list test the
 * same rows in a table of its own.
 */
#pragma once

#include "data/connection/qd_memory_table.h"
#include "foundation/core/date_time.h"
#include "foundation/core/money.h"

#include <memory>
#include <string>

// A small list of people for the tests of lists: five fields of the kinds a screen lists.
namespace ardela::testing {

struct SamplePerson {
    int id;
    const char* nom;
    const char* prenom;
    std::int64_t cents;
    int year;
};

// Includes an apostrophe, an accent, a zero amount and three names in "Du". The amounts add up to
// 13750 cents, or 137.50.
inline constexpr SamplePerson kSamplePeople[] = {
    {1, "Dupont", "Jean", 1250, 1980},   {2, "Martin", "Claire", 500, 1975},
    {3, "O'Brien", "Seán", 10000, 1990}, {4, "Durand", "Luc", 0, 1962},
    {5, "Dupuis", "Anne", 2000, 2001},
};

inline std::unique_ptr<data::TQDMemoryTable> SamplePeople()
{
    auto table = std::make_unique<data::TQDMemoryTable>();
    table->AddFieldDef("ID", data::TFieldType::ftInteger);
    table->AddFieldDef("Nom", data::TFieldType::ftString, 50);
    table->AddFieldDef("Prenom", data::TFieldType::ftString, 50);
    table->AddFieldDef("Montant", data::TFieldType::ftCurrency);
    table->AddFieldDef("DateNaissance", data::TFieldType::ftDate);
    table->Open();
    for (const SamplePerson& person : kSamplePeople) {
        table->Append();
        // Cells are set by position, so these numbers follow the order of the AddFieldDef calls.
        table->SetCell(0, person.id);
        table->SetCell(1, person.nom);
        table->SetCell(2, person.prenom);
        table->SetCell(3, foundation::Money::FromCents(person.cents));
        // Only the year differs between people: 1980 gives 15 March 1980.
        table->SetCell(4, foundation::EncodeDate(person.year, 3, 15));
        table->Post();
    }
    // Brings the cursor back from the last row added.
    table->First();
    return table;
}

} // namespace ardela::testing
