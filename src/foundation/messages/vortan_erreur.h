#pragma once

#include "foundation/core/var_args.h"
#include "foundation/errors/error.h"

#include <string>

namespace ardela::foundation {

// A formatted error with a code, the unit that raised it and its arguments; also the error
// that a failed system call on a file or folder becomes.
class TVortanErreur : public Error {
public:
    TVortanErreur(const std::string& nomUnit, int errCode, const std::string& mess, TArrayVarRec args);

    // The error for a system error number (errno) met by the operation `proc` on the file or
    // folder `info`.
    static TVortanErreur ExceptionGetLastError(int lastError, const std::string& nomUnit,
                                               const std::string& proc, const std::string& info);

    int CodeErreur() const noexcept { return code(); }
    const std::string& Mess() const noexcept { return FMess; }
    const std::string& NomUnit() const noexcept { return FNomUnit; }
    const TArrayVarRec& Args() const noexcept { return args_; }

private:
    std::string FMess;
    std::string FNomUnit;
    TArrayVarRec args_;
};

} // namespace ardela::foundation
