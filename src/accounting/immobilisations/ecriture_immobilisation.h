#pragma once

// The assets' part of the entries frame: the tree of assets and components with the figures of
// the current fiscal year, what a component allows, and the posting and erasing of its yearly
// depreciation and purchase entries.

#include "accounting/immobilisations/arbre_ecriture.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ardela::foundation {
class TProgress;
}
namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

// One asset (by its number) or all of them: under a root "Toutes" when there are two or more.
std::unique_ptr<NoeudEcriture> ConstruitArbreImmobilisation(session::IBaseComptable& Base,
                                                            std::optional<std::int32_t> NumeroImmobilisation);

bool PeutPasserAmortissement(const TTreeDataType_Immo& Composante);
bool PeutEffacerAmortissement(session::IBaseComptable& Base, const TTreeDataType_Immo& Composante);
bool PeutPasserAchat(session::IBaseComptable& Base, const TTreeDataType_Immo& Composante);
bool PeutEffacerAchat(session::IBaseComptable& Base, const TTreeDataType_Immo& Composante);

// The year's depreciation entry of a component; false when nothing was posted.
bool PasseAmortissement(session::IBaseComptable& Base, TTreeDataType_Immo& Composante);
// The purchase entry, credited on the bank account given or chosen (kept for the next one).
bool PasseAchat(session::IBaseComptable& Base, TTreeDataType_Immo& Composante, std::string& CompteBanque,
                const TChoixBanque& Choix);
bool EffaceAmortissement(session::IBaseComptable& Base, TTreeDataType_Immo& Composante);

// The batches of an asset or of the root: the depreciation of every component whose year's
// depreciation is not 0, or the erasing of every posted one, asset by asset; the progress (when
// given) advances once per asset with its name. Answer how many entries were posted or erased.
int PasseAmortissements(session::IBaseComptable& Base, NoeudEcriture& Noeud, foundation::TProgress* Progress);
int EffaceAmortissements(session::IBaseComptable& Base, NoeudEcriture& Noeud,
                         foundation::TProgress* Progress);

// The components under a node (itself when it is one), in the tree's order.
std::vector<TTreeDataType_Immo*> ComposantesSous(NoeudEcriture& Noeud);

// The title of the group of actions of a node dated `Date`.
std::string TitreGroupeAmortissement(session::IBaseComptable& Base, foundation::TDateTime Date);

} // namespace ardela::accounting
