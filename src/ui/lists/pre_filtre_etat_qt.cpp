/*
 * Sends the pre-filter request of the report datasets to the filter wizard for as long as the
 * object lives, then puts the earlier handler back.
 */
#include "ui/lists/pre_filtre_etat_qt.h"

#include "ui/lists/filter_wizard.h"

namespace ardela::ui {

PreFiltreEtatQt::PreFiltreEtatQt() : previous_(session::InstallPreFiltreEtat(this)) {}

PreFiltreEtatQt::~PreFiltreEtatQt()
{
    // Objects that overlap must end in reverse order, or a handler already destroyed is installed
    // again.
    session::InstallPreFiltreEtat(previous_);
}

bool PreFiltreEtatQt::FilterWizard(session::IBaseComptable* Base, data::TQDMemoryTable& DataSet,
                                   bool FastReportEnCours, const std::string& FamilleFiltre,
                                   data::TFilterSQLType FilterType, std::string& WhereClause,
                                   std::string& OrderClause, std::string& FilterName)
{
    // Any result but Rejected answers true, not just Accepted.
    return TFilterWizard::FilterWizard(Base, &DataSet, FastReportEnCours, FamilleFiltre, FilterType,
                                       WhereClause, OrderClause, FilterName) != QDialog::Rejected;
}

} // namespace ardela::ui
