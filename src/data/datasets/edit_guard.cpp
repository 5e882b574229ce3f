/*
 * Starts an edit or insert on construction and cancels it on destruction unless Post succeeded.
 */
#include "data/datasets/edit_guard.h"

#include "data/datasets/qd_custom_dataset.h"

namespace ardela::data {

EditGuard::EditGuard(TQDCustomDataSet& dataSet, Mode mode) : dataSet_(dataSet)
{
    const auto state = dataSet_.State();
    // An edit already begun is kept as it is, and mode is then ignored.
    if (state == TDataSetState::dsEdit || state == TDataSetState::dsInsert) {
        return;
    }
    switch (mode) {
    case Mode::Insert:
        dataSet_.Insert();
        break;
    case Mode::Append:
        dataSet_.Append();
        break;
    case Mode::Edit:
        dataSet_.Edit();
        break;
    }
}

EditGuard::~EditGuard()
{
    if (posted_) {
        return;
    }
    const auto state = dataSet_.State();
    // The dataset may have left the edit by other means; then there is nothing to cancel.
    if (state != TDataSetState::dsEdit && state != TDataSetState::dsInsert) {
        return;
    }
    // Undoes a change that failed: its own failure must not hide the error being raised.
    try {
        dataSet_.Cancel();
    } catch (...) {
    }
}

void EditGuard::Post()
{
    dataSet_.Post();
    // Set only after Post returns, so a Post that raises still leads to the cancel.
    posted_ = true;
}

} // namespace ardela::data
