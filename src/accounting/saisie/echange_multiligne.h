#pragma once

#include "accounting/saisie/gere_multiligne.h"
#include "data/model/records_accounting.h"
#include "foundation/descriptors/persistent.h"
#include "foundation/serialisation/ardela_bin_file.h"

#include <memory>
#include <string>
#include <vector>

namespace ardela::accounting {

// Multi-line entries on their way to another fiscal year, sector or base: the headers and their
// live rows, as stored. Headers and rows are matched by the header's numero and the row's
// Ventilation.
class TMemTableList : public foundation::Persistent {
    ARDELA_PERSISTENT(TMemTableList, foundation::Persistent)

public:
    foundation::Collection<data::TSQLMultiligne> multiligne;
    foundation::Collection<data::TSQLSaisie> saisie;
};

// Lets the exchange file make the list and its records; called once at start-up.
void RegisterEchangeMultiligne();

// The entries of those numbers, their deleted rows left out and their rows of status 0; the
// base is not changed.
std::unique_ptr<TMemTableList> SaveToPersistent(session::IBaseComptable& Base,
                                                const std::vector<TID>& ListNumero);

// The identity an exchange carries of the base it was copied from: the base's SUID.
std::string IdentiteBase(session::IBaseComptable& Base);

// Adds the entries of the list to the open base as new draft entries of the current fiscal year
// and sector, all or none, then asks their ledger lines. False, nothing done, when p is not a
// list of multi-line entries. A row the base's entry checks refuse raises and leaves nothing.
// The rows keep their member only when `baseOrigine` names the open base.
bool LoadFromPersistent(TGereMultiligne& Gere, session::IBaseComptable& Base, const foundation::Persistent* p,
                        const std::string& baseOrigine = {});

// The file's header names the base as its identity.
void SaveToBinFile(session::IBaseComptable& Base, const std::vector<TID>& ListNumero,
                   foundation::TArDeLaBinFile& BinFile);
// True only when the file holds a multi-line item and it was imported.
bool LoadFromBinFile(TGereMultiligne& Gere, session::IBaseComptable& Base,
                     foundation::TArDeLaBinFile* BinFile);

} // namespace ardela::accounting
