#pragma once

// The scripts of one run of a report: an engine with the standard modules, the open base as
// "Base", the report's datasets and variables by their names, the template's script run first.

#include "reports/script/fonctions_etat.h"
#include "reports/script/moteur_script.h"
#include "session/reports/fast_report.h"

#include <memory>
#include <vector>

namespace ardela::reports {

class TScriptEtat : public session::IScriptEtat {
public:
    explicit TScriptEtat(const session::ContexteScriptEtat& Contexte, LimitesScript Limites = {});
    foundation::Value Evalue(const std::string& Expression) override;
    TMoteurScript& Moteur() { return moteur_; }

private:
    TMoteurScript moteur_;
    std::unique_ptr<ObjetBase> base_;
    std::vector<std::unique_ptr<ObjetDataSetEtat>> dataSets_;
};

} // namespace ardela::reports
