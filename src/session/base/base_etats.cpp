// The reports of the open base: its report module and script engine, made on first use, the
// templates of the reference base, and the data of the report datasets.
#include "data/connection/qd_memory_table.h"
#include "foundation/log/ardela_log_manager.h"
#include "session/base/base.h"
#include "session/base/base_parts.h"
#include "session/reports/disk_serveur_etat_provider.h"
#include "session/reports/report_base.h"
#include "session/reports/script_base.h"
#include "session/reports/virtuel_base_memoire.h"

namespace ardela::session {

// Each call makes a new provider, which the caller owns. The accountant flag is read once here, so
// a provider already handed out does not follow a later change of user.
std::unique_ptr<TDiskServeurEtatProvider> TBase::ExtractReportDefautServeur()
{
    auto provider = std::make_unique<TDiskServeurEtatProvider>();
    provider->SetIsUtilisateurComptable(IsComptable());
    provider->SetConnection(ConnexionBaseParametrage());
    return provider;
}

TReportBase& TBase::Report()
{
    if (!d_->FReport) {
        const foundation::TLogScope trace(foundation::TArdelaLogManager::Instance(), "TBase.GetReport");
        // The false is the argument that CreateReport exposes as ForceCompression.
        d_->FReport = std::make_unique<TReportBase>(*this, false);
    }
    return *d_->FReport;
}

// Destroys the kept report module, so references obtained from Report() dangle; the next Report()
// call builds a new one. With none built it does nothing.
void TBase::FreeReport()
{
    d_->FReport.reset();
}

TScriptBase& TBase::Script()
{
    if (!d_->FScript) {
        d_->FScript = std::make_unique<TScriptBase>(*this);
    }
    return *d_->FScript;
}

std::unique_ptr<TReportBase> TBase::CreateReport(bool ForceCompression)
{
    return std::make_unique<TReportBase>(*this, ForceCompression);
}

std::unique_ptr<data::TQDMemoryTable> TBase::OnGetDataSet(const std::string& SQL,
                                                          const std::string& WhereClause,
                                                          const std::string& OrderClause,
                                                          std::string& SQLFinal)
{
    // OrderClause goes before WhereClause here, the reverse of this method's signature. Both are
    // strings, so the compiler would accept a swap without a word.
    return TVirtuelBaseMemoire::Globale().CreerTableSQL(*this, SQL, SQLFinal, OrderClause, WhereClause);
}

} // namespace ardela::session
