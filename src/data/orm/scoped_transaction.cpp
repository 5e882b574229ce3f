#include "data/orm/scoped_transaction.h"

namespace ardela::data {

TScopedTransaction::TScopedTransaction(TSQLRest& rest) : rest_(rest)
{
    if (!rest_.InTransaction()) {
        rest_.TransactionBegin();
        begun_ = rest_.InTransaction();
    }
}

TScopedTransaction::~TScopedTransaction()
{
    if (!begun_) {
        return;
    }
    // Reached while an error unwinds: that error is the one the caller must see.
    try {
        rest_.RollBack();
    } catch (...) {
    }
}

void TScopedTransaction::Commit()
{
    if (begun_) {
        rest_.Commit();
        begun_ = false;
    }
}

} // namespace ardela::data
