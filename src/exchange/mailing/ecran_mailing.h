#pragma once

// What the mailing screen does to one mailing's rows and documents, apart from the screen: the
// caption of its kind, the names its attachments may take, its deletion, the paper recipients
// handed to its letters and labels, and marking those letters sent.

#include "data/orm/sql_rest.h"
#include "foundation/core/date_time.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ardela::data {
class TQDMemoryTable;
} // namespace ardela::data

namespace ardela::exchange {

using data::TID;

// The text of the mailing's kind followed by " (personnalisable)" or " (non personnalisable)";
// nothing but that suffix for a kind of no known text.
std::string TexteTypeMailing(std::int32_t TypeMailing, bool Personnalise);

// Empty when an attachment may take that name (digits, "." and the letters A to Z and a to z
// only); otherwise the message naming each refused character in order, a blank as ""espace"".
std::string ErreurNomPieceJointe(const std::string& NomFichier);

// The mailing's row, its recipients, its attachments and its body, in one transaction.
void SupprimeMailing(data::TSQLRest& Rest, TID Numero);

// Every pending recipient of the mailing without e-mail marked sent at that moment, in one
// transaction; answers how many.
int MarqueCourriersEnvoyes(data::TSQLRest& Rest, TID Numero, foundation::TDateTime Quand);

// The pending recipients without e-mail as the letters and labels read them ("NumeroMailing",
// "Nom", "Adresse1" to "Adresse3", "CodePostal", "Ville", "Pays"): from the person's or the
// family's record as it is now, else from the address stored with the recipient.
std::unique_ptr<data::TQDMemoryTable> TableMailingContact(data::TSQLRest& Rest, TID Numero);

} // namespace ardela::exchange
