#pragma once

// The legal file of entries (article A47 A-1 of the Livre des procédures fiscales): its layout,
// the table that holds one row per ledger line, the file's text and its strict reader.
#include "data/datasets/field_type.h"
#include "foundation/core/date_time.h"
#include "foundation/errors/error.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ardela::data {
class TQDMemoryTable;
}

namespace ardela::exchange {

class EExportFec : public foundation::Error {
public:
    using Error::Error;
};

// A file that is not a well-formed FEC; the message names the line.
class EFichierFec : public foundation::Error {
public:
    using Error::Error;
};

// One row of the layout "TableFormatFec.csv": a column of the file and the FEC types it belongs to.
struct TChampFec {
    int Numero = 0;
    std::string FieldName;
    data::TFieldType Kind = data::TFieldType::ftString;
    int Taille = 0;
    std::array<bool, 4> Types{};
    int TailleEcran = 0;
};
using TStructureFec = std::vector<TChampFec>;

// The rows addressed by number.
inline constexpr int kChampEcritureDate = 4;
inline constexpr int kChampPieceRef = 9;
inline constexpr int kChampDateRglt = 19;
inline constexpr int kChampModeRglt = 20;

// The layout from its ";" text: a header line, then Numero;FieldName;Format;Taille;Type1;Type2;
// Type3;Type4;TailleEcran. EExportFec for another Format or a malformed row.
TStructureFec LitStructureFec(std::string_view texte);

// An empty FEC table for "Type1" … "Type4": one column per layout row of that type, in order.
std::unique_ptr<data::TQDMemoryTable> CreerTableFec(const TStructureFec& Structure,
                                                    const std::string& TypeName);

// SIREN without blanks + "FEC" + the end of the fiscal year "YYYYMMDD".
std::string GetNomFec(std::string_view Siren, foundation::TDateTime FinExercice);

// The file's text: the header, then one line per row, "|" between fields, every line ended by
// CR LF; text cleaned of separators and line ends, amounts "1234,50", dates "YYYYMMDD".
std::string TexteFec(data::TQDMemoryTable& Table);
// The text in ISO 8859-15, characters it lacks turned into "?".
std::string EncodeLatin9(std::string_view utf8);

// The rows of a FEC file read into a table made by CreerTableFec: "|" or tab separated, in
// UTF-8 or ISO 8859-15. Every line must have the header's count of fields, dates "YYYYMMDD",
// amounts with a comma or a point; a header column the table lacks is added as text. Refused
// with EFichierFec naming the line, the table left empty.
void ChargeTexteFec(std::string_view Octets, data::TQDMemoryTable& Table);
void ChargeFichierFec(const std::string& FileName, data::TQDMemoryTable& Table);

// The longest line and the largest file the reader takes.
inline constexpr std::size_t kLigneFecMax = 64 * 1024;
inline constexpr std::size_t kFichierFecMax = std::size_t{1} << 30;

} // namespace ardela::exchange
