#pragma once

#include "session/reports/fast_report.h"

namespace ardela::ui {

// The pre-filter of the report datasets through the filter wizard, installed for its lifetime.
class PreFiltreEtatQt : public session::IPreFiltreEtat {
public:
    PreFiltreEtatQt();
    ~PreFiltreEtatQt() override;
    PreFiltreEtatQt(const PreFiltreEtatQt&) = delete;
    PreFiltreEtatQt& operator=(const PreFiltreEtatQt&) = delete;

    bool FilterWizard(session::IBaseComptable* Base, data::TQDMemoryTable& DataSet, bool FastReportEnCours,
                      const std::string& FamilleFiltre, data::TFilterSQLType FilterType,
                      std::string& WhereClause, std::string& OrderClause, std::string& FilterName) override;

private:
    session::IPreFiltreEtat* previous_;
};

} // namespace ardela::ui
