#pragma once

#include "data/model/record_correctif.h"
#include "foundation/work/progress.h"

namespace ardela::session {

class TBase;

// The numbered one-time corrections of the data of a base, each run once and marked done in
// table `Correctif` only when it succeeded: a correction that fails stays to be done and is
// tried again at the next opening.
class PassageCorrectifs {
public:
    // The correction in force, once the base is open. A failure is written to the audit trail
    // and does not stop the opening.
    static void Execute(TBase& Base, foundation::TProgress* progress = nullptr);
    // Runs that correction unless it is finished or does not apply (Force runs it again); its
    // error is raised, its row left as it was.
    // The progress shows the steps of the corrections that take long (2).
    static void PasseCorrectif(TBase& Base, int NumeroCorrectif, bool Force,
                               foundation::TProgress* progress = nullptr);
};

} // namespace ardela::session
