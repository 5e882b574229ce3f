#pragma once

#include "data/datasets/qd_custom_dataset.h"

namespace ardela::session {

class ControleurEcran;

// Follows a screen's edited table: an edit begun unlocks the screen, and what is typed
// afterwards marks the row as modified for question 103.
class SuiviSaisie : private data::TDataLink {
public:
    SuiviSaisie(ControleurEcran& controleur, data::TQDCustomDataSet& table, bool& modifie);
    ~SuiviSaisie() override;
    SuiviSaisie(const SuiviSaisie&) = delete;
    SuiviSaisie& operator=(const SuiviSaisie&) = delete;

private:
    void ActiveChanged(data::TQDCustomDataSet&) override {}
    void DataChanged(data::TQDCustomDataSet& dataSet, int field) override;
    void DataSetDestroyed(data::TQDCustomDataSet&) override {}

    ControleurEcran& controleur_;
    data::TQDCustomDataSet& table_;
    bool& modifie_;
};

} // namespace ardela::session
