#pragma once

// The server's side of the piece numbers (`NumeroPieceCreer`): the next free number of a kind
// of piece, read and reserved in one transaction of the base, so that two users asking at the
// same moment, in-process or over HTTP, never get the same one.
#include "server/dispatch/service_registry.h"

namespace ardela::server {

// Parameters: TypePiece (the ordinal of `TTypePiece`), DateOperation ("yyyy-mm-dd"), Exercice,
// Prefixe (the kind's prefix of the user, sector and year; may be empty), SUIDUtilisateur and
// Demandeur (whose settings keep the quote's maximum). Answers "result": the number.
TServiceAnswer NumeroPieceCreer(const TServiceRequest& request, data::TSQLRestLocal& base,
                                const TServeurContexte& contexte);

} // namespace ardela::server
