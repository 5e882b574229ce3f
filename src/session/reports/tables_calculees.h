#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ardela::data {
class TQDMemoryTable;
} // namespace ardela::data

namespace ardela::session {

class IBaseComptable;

// Runs a query of the program's own on the query base that asked for the table (its tables
// loaded by their rules, without the gate: the gate passed for the computed table).
using TRequeteInterne = std::function<std::unique_ptr<data::TQDMemoryTable>(const std::string& SQL)>;

// The tables of the query base that no table of the base holds as such, computed from the base
// in the user's context; nullptr for a name that is not one of them. Raises EVirtuelBaseMemoire
// for a computed table that this program does not build.
// The donation lines of the fiscal year totalled per sector and calendar month: `Secteur`, `Solde`
// and `Mois1` to `Mois12`.
std::unique_ptr<data::TQDMemoryTable> CreeTableVentilationMensuelTot();
// Empties the table and fills it from the reference base's named query
// "Vue_VentilationMensuelTotal", cancelled lines left out, the current sector's alone when the
// user works in a sector above 1. Raises when the reference base lacks the query.
void ChargeVentilationMensuelTot(IBaseComptable& Base, data::TQDMemoryTable& Table);

std::unique_ptr<data::TQDMemoryTable> ConstruitTableCalculee(const std::string& Nom, IBaseComptable& Base,
                                                             const TRequeteInterne& EnMemoire);

} // namespace ardela::session
