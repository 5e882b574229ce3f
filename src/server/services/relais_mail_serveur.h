#pragma once

// The rules of the central mail relay's side on what it is handed: a mail's header fields become
// the lines of the mail's header, so none may break a line; each row is its writer's only.
#include "data/orm/sql_record.h"
#include "server/dispatch/server_store.h"

#include <string>

namespace ardela::data {
class TSQLRestLocal;
}

namespace ardela::session {
class TSQLMail;
}

namespace ardela::server {

// Records the writer of the new row, in place of the writer of a row of that ID before.
void NoteProprietaireMail(data::TSQLRestLocal& store, const std::string& racine, const std::string& table,
                          data::TID id, const std::string& proprietaire);
// Whether the row is the writer's; a row of no recorded writer is nobody's.
bool EstProprietaireMail(data::TSQLRestLocal& store, const std::string& racine, const std::string& table,
                         data::TID id, const std::string& proprietaire);

// Refuses (ERequeteService) a CR or LF in the field, which would add a header of its own.
void VerifieEnTeteMail(const std::string& champ, const std::string& valeur);
// The sender, the recipients of the three kinds and the title.
void VerifieEnTetesMail(const session::TSQLMail& mail);

} // namespace ardela::server
