/*
 * Ties a report module to one open base: the base's user context decides the right to modify, and
 * the global query base answers the queries. BeginDocPrepare must run before a run's datasets are
 * read, since it resets that query base.
 */
#include "session/reports/report_base.h"

#include "data/connection/qd_memory_table.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reports/virtuel_base_memoire.h"
#include "session/roles/role_comptable.h"

namespace ardela::session {

TReportBase::TReportBase(IBaseComptable& Base, bool ForceCompression)
{
    fBase = &Base;
    SetForceCompression(ForceCompression);
}

TReportBase::~TReportBase()
{
    if (FOnDestroy) {
        FOnDestroy(*this);
    }
}

bool TReportBase::PeutModifier() const
{
    return fBase->ContexteUtilisateur().ModifierEtat();
}

bool TReportBase::BeginDocPrepare()
{
    TVirtuelBaseMemoire::Globale().Reset();
    return TFastReport::BeginDocPrepare();
}

std::unique_ptr<data::TQDMemoryTable>
TReportBase::GetDataSet(const std::string& SQL, const std::string& WhereClause,
                        const std::string& OrderClause, const data::TQDParams& Params, std::string& SQLFinal)
{
    // CreerTableSQL takes the order clause before the where clause, the reverse of this method;
    // both are strings, so a swap would still compile.
    return TVirtuelBaseMemoire::Globale().CreerTableSQL(*fBase, SQL, SQLFinal, OrderClause, WhereClause,
                                                        Params);
}

} // namespace ardela::session
