#pragma once

#include "data/orm/sql_rest.h"

namespace ardela::data {

// A transaction for the length of one operation: begun unless the caller's is open, rolled
// back unless committed. Stores that carry no transaction (the HTTP kind) leave Covered()
// false, and the operation must then undo its own writes when it fails.
class TScopedTransaction {
public:
    explicit TScopedTransaction(TSQLRest& rest);
    ~TScopedTransaction();
    TScopedTransaction(const TScopedTransaction&) = delete;
    TScopedTransaction& operator=(const TScopedTransaction&) = delete;

    // Whether a transaction of the base (this one or the caller's) holds the writes.
    bool Covered() const { return rest_.InTransaction(); }
    void Commit();

private:
    TSQLRest& rest_;
    bool begun_ = false;
};

} // namespace ardela::data
