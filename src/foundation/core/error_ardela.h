#pragma once

#include "foundation/core/var_args.h"
#include "foundation/errors/error.h"

namespace ardela::foundation {

// The coded application error: its text is the error table's text of its code, filled from
// its own copy of the arguments. The one to raise for any user-facing rule whose text has a code.
class ErrorArdeLa : public Error {
public:
    explicit ErrorArdeLa(int errCode, TArrayVarRec args = {});
    // A refusal whose code is one of the question table's (115, 120 …): its text is the
    // question's, which the error table does not hold.
    static ErrorArdeLa DeQuestion(int errCode, TArrayVarRec args = {});

    int ErrorCode() const noexcept { return code(); }
    const TArrayVarRec& Args() const noexcept { return args_; }

private:
    ErrorArdeLa(int errCode, TArrayVarRec args, const std::string& texte);

    TArrayVarRec args_;
};

// The silent exception: it stops an operation and is never shown.
class EAbort : public Error {
public:
    EAbort() : Error("Operation aborted") {}
};

} // namespace ardela::foundation
