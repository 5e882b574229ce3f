#pragma once

#include "foundation/work/work_running.h"

#include <QDialog>

#include <optional>

namespace ardela::ui {

// A window shown over running work: application-modal, always on top, without border icons,
// and it refuses to be closed while the work runs. The work also counts as running for the
// whole process (foundation::WorkRunning), which screen code asks before it closes the base
// or opens another screen.
class WorkDialog : public QDialog {
    Q_OBJECT
public:
    explicit WorkDialog(QWidget* parent = nullptr);

    bool WorkIsRunning() const { return running_.has_value(); }

public slots:
    void reject() override;

protected:
    void SetWorkRunning(bool running);
    void closeEvent(QCloseEvent* event) override;

private:
    std::optional<foundation::WorkRunning::Scope> running_;
};

} // namespace ardela::ui
