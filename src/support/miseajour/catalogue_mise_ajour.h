#pragma once

// The update catalogue of a server's reference base: which rows a server of each type offers,
// which of them is the version to download, what its flags ask of the dialog, and the notes of
// every version newer than the running one.

#include "data/orm/sql_record.h"
#include "foundation/platform/common_ardela.h"
#include "foundation/text/version.h"

#include <string>
#include <vector>

namespace ardela::data {
class TSQLRest;
}

namespace ardela::session {
class TSQLMiseAjour;
}

namespace ardela::support {

// The where-clause of the catalogue rows that a server of this type offers, newest first.
std::string ClauseMisesAJour(foundation::TTypeServeur type);

// What the catalogue offers the running version.
struct TPlanMiseAjour {
    foundation::TVersion LastVersion{};
    // The row whose file is downloaded (IDs are 64-bit: a later row is never cut to an older
    // one); 0 when no row is newer.
    data::TID IDLastVersion = 0;
    std::string MiseAjourACharger; // its NomFichierExe
    bool Obligatoire = false;
    bool MessageArret = false;
    // The rows newer than the running version, in the order their notes are shown.
    std::vector<data::TID> Notes;
    // Rows whose version text could not be read: left out, and named in the log.
    std::vector<data::TID> Illisibles;
};

// Walks the rows as given (highest ID first). Only a row whose version exceeds every version
// met before it sets the row to download and the flags; every newer row gives its notes.
TPlanMiseAjour PlanMisesAJour(const std::vector<session::TSQLMiseAjour>& rows,
                              const foundation::TVersion& courante);

// The plan with the notes (HTML) of its rows, in the order of `Plan.Notes`.
struct TCatalogueMiseAjour {
    TPlanMiseAjour Plan;
    std::vector<std::string> NotesHtml;
};

// Reads the rows offered to the server type through the reference base's client. Failures of
// the reference base raise.
TCatalogueMiseAjour ChargeMisesAJour(data::TSQLRest& bp, foundation::TTypeServeur type,
                                     const foundation::TVersion& courante);

} // namespace ardela::support
