#pragma once

namespace ardela::data {
class TSQLRecord;
}

namespace ardela::accounting {

// Copies every column of the source that the destination has under the same name and type,
// whatever the two classes: a chart row into its per-user copy, a row into its old state.
void CopieColonnes(const data::TSQLRecord& aSource, data::TSQLRecord& aDest);

} // namespace ardela::accounting
