#pragma once

// The server's side of the ledger: the lines written from saved entries (docs/ledger-generation.md).
#include "server/services/service_registry.h"

namespace ardela::server {

// `GenereEcritures`: rewrites the ledger lines of the entries whose IDs are given, in one
// transaction, writing the generation findings of the entries that cannot get their lines.
TServiceAnswer GenereEcritures(const TServiceRequest& request, data::TSQLRestLocal& base,
                               const TServeurContexte& contexte);

// The work of `GenereEcritures` for the entries of `table` ("Saisie" or "Multiligne") whose IDs are
// given, in one transaction (the caller's when one is open): every entry is read first, an unknown
// table or ID raising ERequeteService with nothing written. The number of entries whose lines
// could not be signed (their finding written, their previous lines kept); an entry stopped by a
// check gets its findings and does not count. With `soldes`, the balances move with the lines in
// the same transaction (SuitSoldes); a caller that rebuilds them afterwards goes without.
int GenereLignes(data::TSQLRestLocal& base, data::ISignatureService& signataire, const std::string& table,
                 const std::vector<data::TID>& ids, bool soldes = true);
// What a generation says when the lines of `echecs` entries could not be signed.
std::string TexteEchecSignature(int echecs);

// The sectors of the entries that a generation names, each entry read from the base (an unknown
// table or ID refused as GenereLignes refuses it): the rights of the session are checked on them.
std::vector<data::TID> SecteursDesSaisies(const TServiceRequest& request, data::TSQLRestLocal& base);

// The identifiers of the parameter `IDs`: a JSON array of whole numbers, refused otherwise.
std::vector<data::TID> IdentifiantsDe(const TServiceRequest& request);

} // namespace ardela::server
