#pragma once

// The error log of person and family rows: its entries, the row status they keep, and the tree
// of one row's entries.

#include "data/model/records_member_base.h"
#include "foundation/errors/error.h"
#include "foundation/work/progress.h"

#include <string>
#include <vector>

namespace ardela::data {
class TQDConnection;
}

namespace ardela::members {

using data::TID;

// A log entry about a table that is neither the persons nor the families.
class ELogFichier : public foundation::Error {
public:
    using foundation::Error::Error;
};

// One node of the tree of a row's entries; `IdLog` is the entry's ID (0 for a heading).
struct TNoeudLog {
    std::string Texte;
    TID IdLog = 0;
    bool Replie = false;
    std::vector<TNoeudLog> Enfants;
};

class TLogFichier {
public:
    static void Addlog(data::TQDConnection& Rest, data::TTypeTypeLogFichier TypeLog,
                       const std::string& Complement, foundation::TNiveauErreur StatusErreur, TID IDReference,
                       const std::string& TableReference);
    static void Addlog_tlf_Email(data::TQDConnection& Rest, const std::string& TableReference,
                                 TID IdMailingContact, foundation::TNiveauErreur StatusErreur,
                                 TID IDReference);
    // Deletes one entry; nothing for an ID that does not exist.
    static void Resetlog(data::TQDConnection& Rest, TID IdLogFichier);
    // Deletes every entry of the row.
    static void Resetlog(data::TQDConnection& Rest, const std::string& TableReference, TID IDReference);
    // Deletes every entry of a row that is being deleted (its status is left as it is).
    static void Efface(data::TQDConnection& Rest, const std::string& TableReference, TID IDReference);
    // Deletes the row's entries of that kind (after a change of its e-mail address, those of the
    // old address).
    static void Resetlog(data::TQDConnection& Rest, const std::string& TableReference,
                         data::TTypeTypeLogFichier TypeLog, TID IDReference);
    // Deletes every entry of the rows of the sector that have an entry of the kind.
    static void Resetlog(data::TQDConnection& Rest, TID Secteur, data::TTypeTypeLogFichier TypeLog,
                         foundation::TProgress* Progress);
    // The entries of the row: "Pas d'erreur connue" alone when it has none.
    static std::vector<TNoeudLog> ChargeArbre(data::TQDConnection& Rest, const std::string& TableReference,
                                              TID IDReference);

    // The table class named by an entry: the persons or the families, case ignored; raises
    // for any other name, which never reaches SQL.
    static const foundation::ClassDescriptor& TableDe(const std::string& TableReference);
};

} // namespace ardela::members
