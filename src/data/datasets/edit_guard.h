#pragma once

#include <cstdint>

namespace ardela::data {

class TQDCustomDataSet;

// One change of a dataset's current row, from the edit (or insert) to the post: the guard begins
// it (or takes over the edit already begun) and cancels it unless it was posted, so a field that
// refuses its value, a conversion that fails or a post the base refuses leaves the dataset
// browsing with nothing written.
class EditGuard {
public:
    // Insert adds the row before the current one, Append after the last.
    enum class Mode : std::uint8_t { Edit, Insert, Append };

    explicit EditGuard(TQDCustomDataSet& dataSet, Mode mode = Mode::Edit);
    ~EditGuard();
    EditGuard(const EditGuard&) = delete;
    EditGuard& operator=(const EditGuard&) = delete;

    // A failure raises, and the change is cancelled when the guard goes.
    void Post();

private:
    TQDCustomDataSet& dataSet_;
    bool posted_ = false;
};

} // namespace ardela::data
