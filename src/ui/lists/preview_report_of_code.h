#pragma once
// Printing from a window or a list: the report that a coded reference designates, run over the
// open base.
#include "foundation/errors/error.h"

#include <string>

namespace ardela::session {
class IBaseEtats;
}

namespace ardela::ui {

// The coded report is missing from its store, or cannot be read.
class EReportNotFound : public foundation::Error {
public:
    EReportNotFound() : Error("Etat introuvable : Contactez l'assistance") {}
};

// Loads the report of the code into the base's module, with Filter and Order as its clauses,
// and previews it with direct filtering. There is no report designer: a developer gets the
// preview too. False, with the module's filter cleared and nothing loaded, when the code
// designates no report in its store; raises EReportNotFound when the report cannot be read.
bool PreviewReportOfCode(session::IBaseEtats& Base, const std::string& Code, const std::string& Filter,
                         const std::string& Order);

} // namespace ardela::ui
