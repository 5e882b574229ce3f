#pragma once

// The rules of the central mail relay's side on what it is handed: a mail's header fields become
// the lines of the mail's header, so none may break a line.
#include <string>

namespace ardela::session {
class TSQLMail;
}

namespace ardela::server {

// Refuses (ERequeteService) a CR or LF in the field, which would add a header of its own.
void VerifieEnTeteMail(const std::string& champ, const std::string& valeur);
// The sender, the recipients of the three kinds and the title.
void VerifieEnTetesMail(const session::TSQLMail& mail);

} // namespace ardela::server
