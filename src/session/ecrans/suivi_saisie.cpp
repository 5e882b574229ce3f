/*
 * Listens to a table to unlock its screen when an edit begins and to flag typing; table,
 * controller and flag must outlive it.
 */
#include "session/ecrans/suivi_saisie.h"

#include "session/ecrans/controleur_ecran.h"

namespace ardela::session {

SuiviSaisie::SuiviSaisie(ControleurEcran& controleur, data::TQDCustomDataSet& table, bool& modifie)
    : controleur_(controleur), table_(table), modifie_(modifie)
{
    table_.AddDataLink(*this);
    table_.AfterEdit = [this](data::TQDCustomDataSet&) {
        modifie_ = false;
        controleur_.SetVerrouille(false);
    };
}

SuiviSaisie::~SuiviSaisie()
{
    // The handler captures this, so it must not stay on the table.
    table_.AfterEdit = {};
    table_.RemoveDataLink(*this);
}

void SuiviSaisie::DataChanged(data::TQDCustomDataSet& dataSet, int field)
{
    // A negative index names no single field.
    if (field >= 0 && controleur_.EnSaisie() && !dataSet.ControlsDisabled()) {
        modifie_ = true;
    }
}

} // namespace ardela::session
