#pragma once

#include "data/orm/sql_record.h"
#include "foundation/core/date_time.h"

#include <memory>
#include <string>
#include <vector>

namespace ardela::data {
class TQDSession;
}

namespace ardela::session {

class TBase;
class TBaseManager;

// One base of the list offered at login (table `DbList` of a local directory).
class TSQLDbList : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLDbList, data::TSQLRecord)

public:
    std::string DBName;
    std::string Titre;
    foundation::TDateTime DebutExercice;
    foundation::TDateTime FinExercice;
    bool Locked = false;
    std::string MsgLocked;

    // The manager that listed the entry; not owned.
    TBaseManager* FBaseManager = nullptr;

    // Mounts the base and makes the open base on it, through the manager that listed it.
    std::shared_ptr<TBase> ConnexionToBase() const;
};

// A line of the base list: the title shown and the entry it owns.
struct TLigneBase {
    std::string Texte;
    std::unique_ptr<TSQLDbList> Base;
};
using TListeBases = std::vector<TLigneBase>;

} // namespace ardela::session
