/*
 * Builds the script side of one report run and leaves it ready for expressions. The constructor
 * first fills the engine: modules, base, then the hooks for unknown names, variables and new
 * tables. Only then does the template's script run, so its code can already use them, and its
 * globals serve each later Evalue.
 */
#include "reports/script/script_etat.h"

#include "foundation/text/text_case.h"
#include "session/reports/report_dataset.h"

namespace ardela::reports {

TScriptEtat::TScriptEtat(const session::ContexteScriptEtat& Contexte, LimitesScript Limites)
    : moteur_(Limites)
{
    moteur_.ChargeModulesStandard();
    moteur_.SetSilencieux(Contexte.Silencieux);
    if (Contexte.Base != nullptr) {
        base_ = std::make_unique<ObjetBase>(*Contexte.Base);
        moteur_.DefinitObjet("Base", *base_);
    }
    moteur_.SetNomInconnu([this, dataSet = Contexte.DataSet](const std::string& Nom) -> ObjetScript* {
        session::TfrxQDCustomDataset* ds = dataSet ? dataSet(Nom) : nullptr;
        if (ds == nullptr) {
            return nullptr;
        }
        // The engine gets a bare pointer, so the wrapper is kept here; unique_ptr holds its
        // address steady when the vector grows.
        dataSets_.push_back(std::make_unique<ObjetDataSetEtat>(*ds));
        return dataSets_.back().get();
    });
    moteur_.SetVariableEtat([variables = Contexte.Variables](const std::string& Nom) {
        if (variables == nullptr) {
            return foundation::Value();
        }
        // The map's keys must be in upper case to be found.
        const auto trouve = variables->find(foundation::Majuscule(Nom));
        return trouve == variables->end() ? foundation::Value() : trouve->second;
    });
    moteur_.SetAjouteTable(Contexte.AjouteTable);
    if (Contexte.Template != nullptr && !Contexte.Template->Script.empty()) {
        moteur_.Execute(Contexte.Template->Script, Contexte.Template->Name);
    }
}

foundation::Value TScriptEtat::Evalue(const std::string& Expression)
{
    return moteur_.Evalue(Expression);
}

} // namespace ardela::reports
