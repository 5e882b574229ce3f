#pragma once
// Printing from a window: the report that a coded reference designates, run over the open base.
#include "foundation/core/error.h"

#include <string>

namespace ardela::session {
class TBase;
}

namespace ardela::ui {

// The coded report is missing from its store, or cannot be read.
class EReportNotFound : public foundation::Error {
public:
    EReportNotFound() : Error("Etat introuvable : Contactez l'assistance") {}
};

// Loads the report of the code into the base's module, with Filter as its filter and no order,
// and previews it with direct filtering. There is no report designer: a developer gets the
// preview too. Raises EReportNotFound when the code designates no readable report.
void PreviewReportOfCode(session::TBase& Base, const std::string& Code, const std::string& Filter);

} // namespace ardela::ui
