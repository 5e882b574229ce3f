#pragma once

#include "data/model/records_member_base.h"
#include "foundation/errors/error.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::foundation {
class TFileProvider;
}

namespace ardela::data {
class TSQLRest;
}

// What the panels of user-defined fields and their editor share: the reads of the definitions,
// the stored form of a drop-down list's values, the lookup of its image in the base's file store,
// the internal name of a field and the placing of stored positions on a screen.
namespace ardela::ui {

using TDefinitions = std::vector<std::unique_ptr<data::TSQLTableFormat>>;

// The definitions of a table (names equal without regard to case, never as a pattern), of one
// group when `nomErgo` is not empty, in the order of their IDs; without "Id" and "Numero" when
// `zappeNumero`. The class is TSQLTableFormat or one of its descendants.
TDefinitions LitDefinitions(data::TSQLRest& rest, const data::ClassDescriptor& classe,
                            const std::string& nomTable, const std::string& nomErgo, bool zappeNumero);

// A drop-down list's values as `Memo` stores them: the first line names the image (a single
// blank for none), the other lines are the values.
struct TListeValeurs {
    std::string Image; // trimmed, empty for none
    std::vector<std::string> Valeurs;
};
// The lines of a text as stored, line breaks CR LF, LF or CR; no line for an empty text.
std::vector<std::string> LignesMemo(const std::string& memo);
TListeValeurs LitListeValeurs(const std::string& memo);
// Each line followed by CR LF; a line break inside a value becomes a blank.
std::string EcritListeValeurs(const TListeValeurs& liste);

// A name from the data that would leave the resource folder of the file store.
class EPersoImage : public foundation::Error {
public:
    using Error::Error;
};

// The path of a list's image in the file store: `cheminRessources` followed by the name, when
// that file exists. Nothing for an empty name or a missing file; EPersoImage for a name that
// is absolute, names a drive or climbs with "..".
std::optional<std::string> CheminImageListe(foundation::TFileProvider& store,
                                            const std::string& cheminRessources, const std::string& image);

// "fp_" followed by the label made an identifier (lower-case ASCII letters, digits and "_",
// reserved words and leading digits behind a "_"), at most 25 characters after the prefix.
std::string NomChampInterne(const std::string& displayLabel);

// Positions are stored in pixels of a 96 dots-per-inch screen; these place them on a screen of
// the given logical resolution and back.
int VersEcran(int stocke, double dpi);
int VersStockage(int ecran, double dpi);

} // namespace ardela::ui
