#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ardela::foundation {
class TDiskFileProvider;
class Value;
} // namespace ardela::foundation

namespace ardela::data {
class TQDCustomDataSet;
class TQDMemoryTable;
class TQDVue;
} // namespace ardela::data

namespace ardela::session {

class TArgumentSQL;
class TDiskServeurEtatProvider;
class TParametresImpression;
class TReportBase;
class TScriptBase;

// The reports of an open base: its report module and script engine, the datasets a report
// reads, the named queries and texts of the reference base, and the stores of templates.
// `TBase` implements it.
class IBaseEtats {
public:
    virtual ~IBaseEtats() = default;

    // Made on first use and kept until the base is closed.
    virtual TReportBase& Report() = 0;
    virtual void FreeReport() = 0;
    virtual TScriptBase& Script() = 0;
    // A report module of the caller's own, apart from the base's: a report printed by an engine
    // leaves the template and filter of the reports screen alone.
    virtual std::unique_ptr<TReportBase> CreateReport(bool ForceCompression) = 0;
    // What a report dataset reads: its SQL with its clauses, read-only, on this base.
    virtual std::unique_ptr<data::TQDMemoryTable> OnGetDataSet(const std::string& SQL,
                                                               const std::string& WhereClause,
                                                               const std::string& OrderClause,
                                                               std::string& SQLFinal) = 0;
    virtual bool ScriptAlreadyRun(const std::string& ScriptName) = 0;
    virtual void ScriptStoreRun(const std::string& ScriptName, bool Value) = 0;
    // Named queries of the reference base run on this base: the arguments are the program's
    // own SQL pieces and numbers, every other value a bound parameter.
    virtual std::unique_ptr<data::TQDMemoryTable>
    CreateMemoryBP(const std::string& NomRequette, const std::vector<TArgumentSQL>& Args,
                   const std::vector<foundation::Value>& Params) = 0;
    virtual std::unique_ptr<data::TQDCustomDataSet>
    CreateQueryBP(const std::string& NomRequette, const std::vector<TArgumentSQL>& Args,
                  const std::vector<foundation::Value>& Params) = 0;
    virtual std::unique_ptr<data::TQDVue> CreateViewBP(const std::string& NomRequette,
                                                       const std::vector<TArgumentSQL>& Args,
                                                       const std::vector<foundation::Value>& Params) = 0;
    virtual foundation::Value ValueFromSQLBP(const std::string& NomRequette,
                                             const std::vector<TArgumentSQL>& Args,
                                             const std::vector<foundation::Value>& Params,
                                             const foundation::Value& Default) = 0;
    // The text file of the reference base for the base type.
    virtual std::string GetTextBP(const std::string& NomTexte) = 0;
    // The user's report templates of this base, and those of the reference base (read-only).
    virtual std::unique_ptr<foundation::TDiskFileProvider> ExtractReportUser() = 0;
    virtual std::unique_ptr<TDiskServeurEtatProvider> ExtractReportDefautServeur() = 0;
    // The reports screen shows its designer's tools, for this session only.
    virtual bool ModeDeveloppeurEcranEtat() const = 0;
    virtual void SetModeDeveloppeurEcranEtat(bool value) = 0;
    // The envelope and label values its reports read, kept until the base is closed.
    virtual TParametresImpression& ParametresImpression() = 0;
};

} // namespace ardela::session
