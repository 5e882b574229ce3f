#pragma once

// The yearly columns of a row (TSQLTableIndexes::AddAnnuelles): the class declares the years it
// knew, the base holds the later ones as columns it added.

#include "data/orm/sql_rest.h"

#include <vector>

namespace ardela::data {

// The last year whose column the class declares; 0 for a table without yearly columns.
int DerniereAnneeDeclaree(const ClassDescriptor& table);

// A yearly column that the base added after the class's, and its value in one row.
struct TAnneeAjoutee {
    int Annee = 0;
    bool Valeur = false;
};

// Those of the row, in the order of the years; none when there is no such row.
std::vector<TAnneeAjoutee> AnneesAjoutees(TSQLRest& Rest, const ClassDescriptor& table, TID ID);

// Sets the row's column of that year (the base adds it when missing).
void EcritAnnee(TSQLRest& Rest, const ClassDescriptor& table, TID ID, int Annee, bool Valeur);

} // namespace ardela::data
