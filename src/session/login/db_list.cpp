/*
 * Registers the persistent fields of a base-list entry and forwards its opening to the manager
 * that listed it.
 */
#include "session/login/db_list.h"

#include "session/login/base_manager.h"

namespace ardela::session {

ARDELA_DEFINE_PERSISTENT(TSQLDbList)
{
    c.Add("DBName", &TSQLDbList::DBName);
    c.Add("Titre", &TSQLDbList::Titre);
    c.Add("DebutExercice", &TSQLDbList::DebutExercice);
    c.Add("FinExercice", &TSQLDbList::FinExercice);
    c.Add("Locked", &TSQLDbList::Locked);
    c.Add("MsgLocked", &TSQLDbList::MsgLocked);
}

std::shared_ptr<TBase> TSQLDbList::ConnexionToBase() const
{
    // An entry built by hand has no manager, so the error names its base instead of dereferencing
    // null.
    if (FBaseManager == nullptr) {
        throw EBaseManager("TSQLDbList.ConnexionToBase : base " + DBName + " sans gestionnaire");
    }
    return FBaseManager->ConnexionToBase(*this);
}

} // namespace ardela::session
