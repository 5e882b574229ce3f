#pragma once

// The chart operations that take rows of the reference base's model charts: the merge of a
// model row into a base's chart row and the creation of a year's internal chart from the model.
// They live here because the chart records cannot see the reference records.

#include "data/model/records_accounting.h"

#include <vector>

namespace ardela::foundation {
class TProgress;
}

namespace ardela::data {
class TSQLBatch;
}

namespace ardela::session {
class TSQLPlanInterne;
class TSQLPlanOfficielComplet;
} // namespace ardela::session

namespace ardela::accounting {

// Takes the nature, label, accounting flag, parent and order of the model row; true when one of
// them changed.
bool UpdateFromBPInterne(data::TSQLPlanComptableInterne& Plan, const session::TSQLPlanInterne& From,
                         int IdTypeBase);

// Merges the model row into the official chart row; true when a column changed. A personal
// account (IsComptePerso) keeps its label and tree place and loses its statement lines; the
// cost-sharing, nominative and tax-receipt flags follow the model on base type 13 only.
bool UpdateFromBPOfficiel(data::TSQLPlanComptableOfficiel& Plan, const session::TSQLPlanOfficielComplet& From,
                          int IdTypeBase, bool IsComptePerso);

// Adds the internal chart of the year Exercice from the model read through RestBP, and its copy
// for every user of every sector, through Batch when there is one, else through RestBase.
void CreateFromBaseParametrage(data::TSQLRest& RestBase, data::TSQLRest& RestBP, data::TID Exercice,
                               const std::vector<data::TID>& ListeSecteur,
                               const std::vector<data::TID>& ListeUtilisateur, data::TSQLBatch* Batch,
                               foundation::TProgress* p);

} // namespace ardela::accounting
