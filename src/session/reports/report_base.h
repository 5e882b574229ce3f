#pragma once

#include "session/reports/fast_report.h"

#include <functional>

namespace ardela::session {

class IBaseComptable;

// The report module of one open base: its queries are answered by the base's query base. It
// tells its owner when it goes.
class TReportBase : public TFastReport {
public:
    using TOnDestroy = std::function<void(TReportBase&)>;

    TReportBase(IBaseComptable& Base, bool ForceCompression);
    ~TReportBase() override;
    TReportBase(const TReportBase&) = delete;
    TReportBase& operator=(const TReportBase&) = delete;

    IBaseComptable& Base() const { return *fBase; }
    // Told when the module goes, whoever releases it.
    void SetOnDestroy(TOnDestroy value) { FOnDestroy = std::move(value); }
    const TOnDestroy& OnDestroy() const { return FOnDestroy; }
    // The user holds the right to modify reports.
    bool PeutModifier() const override;

protected:
    // Each run reads the base as it is then: the query base forgets what an earlier run loaded,
    // and the datasets of the run share what it loads.
    bool BeginDocPrepare() override;
    std::unique_ptr<data::TQDMemoryTable> GetDataSet(const std::string& SQL, const std::string& WhereClause,
                                                     const std::string& OrderClause,
                                                     const data::TQDParams& Params,
                                                     std::string& SQLFinal) override;

private:
    TOnDestroy FOnDestroy;
};

} // namespace ardela::session
