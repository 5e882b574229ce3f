#pragma once

#include <functional>

namespace ardela::session {

class TBase;

// The report module of one open base: the reports of the base are made, loaded and saved
// through it. It tells its owner when it goes.
class TReportBase {
public:
    using TOnDestroy = std::function<void(TReportBase&)>;

    TReportBase(TBase& Base, bool ForceCompression) : fBase(Base), FForceCompression(ForceCompression) {}
    ~TReportBase();
    TReportBase(const TReportBase&) = delete;
    TReportBase& operator=(const TReportBase&) = delete;

    TBase& Base() const { return fBase; }
    // Whether saved templates are compressed.
    bool ForceCompression() const { return FForceCompression; }
    void SetForceCompression(bool value) { FForceCompression = value; }
    // Told when the module goes, whoever releases it.
    void SetOnDestroy(TOnDestroy value) { FOnDestroy = std::move(value); }
    const TOnDestroy& OnDestroy() const { return FOnDestroy; }

private:
    TBase& fBase;
    bool FForceCompression;
    TOnDestroy FOnDestroy;
};

} // namespace ardela::session
