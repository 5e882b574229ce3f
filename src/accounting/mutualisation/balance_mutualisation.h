#pragma once

// The balances of the fiscal year split by cost sharing, over the official chart
// ("BalanceMutualisationPCG") and the internal chart ("BalanceMutualisationPCI"), and the
// repayment summary the cost-sharing window shows beside the repayment requests.

#include <memory>

namespace ardela::data {
class TQDMemoryTable;
}

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

class TObjetMutualisation;

inline constexpr const char* kBalanceMutualisationPCG = "BalanceMutualisationPCG";
inline constexpr const char* kBalanceMutualisationPCI = "BalanceMutualisationPCI";

// Every account of the user's official chart of the context, by number; the caller owns it.
std::unique_ptr<data::TQDMemoryTable> BalanceMutualisationPCG(session::IBaseComptable& Base);
// The terminal accounts of the user's internal chart of the context, by tree order, with the
// previous year's shared figures and the budgets.
std::unique_ptr<data::TQDMemoryTable> BalanceMutualisationPCI(session::IBaseComptable& Base);

// The rows of the repayment summary: the internal accounts with shared balances (expenses with
// their sign reversed), the partners' repayments, then what each party was already asked and
// what it still has to repay. Recomputes the amounts of Mutualisation first.
std::unique_ptr<data::TQDMemoryTable> RepaymentSummary(session::IBaseComptable& Base,
                                                       TObjetMutualisation& Mutualisation);

} // namespace ardela::accounting
