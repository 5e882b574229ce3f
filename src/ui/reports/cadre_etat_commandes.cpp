// The reports screen's commands over the report module of the open base.
#include "session/reports/report_base.h"
#include "session/reports/report_tree.h"
#include "session/roles/role_etats.h"
#include "ui/reports/cadre_etat.h"

namespace ardela::ui {

namespace {

class CommandesFastReport : public CommandesEtat {
public:
    bool Charge(session::IBaseEtats& Base, const session::TReportNodedata& data, bool AbortOnError) override
    {
        return Base.Report().LoadFromFileProvider(data.Provider, data.TemplateProvider, AbortOnError,
                                                  data.fichier);
    }
    void Visualise(session::IBaseEtats& Base) override { Base.Report().Preview(false); }
    // the data that left the base is recorded with its purpose, as the preview's export does
    bool ExportePDF(session::IBaseEtats& Base, const std::string& FileName) override
    {
        const bool ecrit = Base.Report().ExportPDF(FileName, false);
        if (ecrit) {
            Base.Report().OnBeforeExport();
        }
        return ecrit;
    }
    void MarqueCharge(session::IBaseEtats& Base, bool charge) override
    {
        Base.Report().SetReportCharge(charge);
    }
};

} // namespace

std::shared_ptr<CommandesEtat> CreeCommandesFastReport()
{
    return std::make_shared<CommandesFastReport>();
}

} // namespace ardela::ui
