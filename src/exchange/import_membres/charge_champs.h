#pragma once

// The mapping of the columns of one CSV file of persons or families onto the fields of the base:
// one description per column, the search of the base field a column's name stands for, the
// checks of a mapping with their coded errors, and the memory table the mapping gives.

#include "data/datasets/field_type.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ardela::data {
class TQDMemoryTable;
}

namespace ardela::exchange {

// What one mapping row gives and takes.
struct TField_CadreChargeChamps {
    bool Valide = true;
    bool System = true;
    bool Obligatoire = false;
    std::string FileName;
    std::string FieldName;
    std::string DisplayName;
    std::string EncoderName;
    data::TFieldType DataType = data::TFieldType::ftString;
    std::int32_t DataSize = 0;
};
using TMappingFichier = std::vector<TField_CadreChargeChamps>;

// The field types a column may be loaded as, in the order the type list shows them.
const std::vector<data::TFieldType>& TypesChampChargeables();

// The name of the base field that a file column's display name stands for: the name itself,
// then in upper case without accents, then without blanks (case ignored); none otherwise.
// Answers the base field's own spelling.
std::optional<std::string> ChercheChampBase(const std::vector<std::string>& champsBase,
                                            const std::string& nom);

// The column name as a field name of the base (reserved words avoided, at most 25 characters).
std::string EncodeNomColonne(const std::string& nom);

// The header of a CSV text (separator ";") as a table of one text field per column, named by
// the column's encoded name, its display label the column's name, and no row. A column without
// a name, two columns of one encoded name or an unclosed quote raise EImportCSV_SQLException
// with the line.
std::unique_ptr<data::TQDMemoryTable> StructureDepuisTexte(std::string_view texte);

// One description per column of the file's header table (its fields carry the columns' names
// as display labels): imported, proposed as the base field it names when there is one, with
// that field's type and size.
TMappingFichier MappingInitial(const data::TQDMemoryTable& structureFichier,
                               const data::TQDMemoryTable& structureBase);
// The names of the fields of a table.
std::vector<std::string> NomsChamps(const data::TQDMemoryTable& table);

// The encoded name of the first row mapped to that field (case ignored); when none: the field
// name itself with `requis`, else an empty text.
std::string EncodernameFromFieldname(const TMappingFichier& mapping, const std::string& FieldName,
                                     bool requis);
// The first row mapped to that field (case ignored).
std::optional<TField_CadreChargeChamps> GetFieldNameChamp(const TMappingFichier& mapping,
                                                          const std::string& FieldName);

// The file's table rebuilt empty from the mapping: one field per imported row (named by its
// encoded name), then the boolean and text fields given that no row brought.
std::unique_ptr<data::TQDMemoryTable> InitTable(const TMappingFichier& mapping,
                                                std::vector<std::string> ListBoolObligatoire,
                                                std::vector<std::string> ListStringObligatoire);

// ---- The checks of a mapping ----

// The control of a mapping row that an error marks.
enum class TControleLigne { Aucun, TypeChamp, NomInterneCombo, NomInterne, NomAffichage };

// An error line of the list, with the row and control it marks (row -1: the file as a whole).
struct TErreurMapping {
    std::string Texte;
    int Ligne = -1;
    TControleLigne Controle = TControleLigne::Aucun;
};

// The message of an error code (case ignored); "Erreur inconnue" for an unknown one.
std::string GetErreur(const std::string& code);
// The message of the code with its "%s" replaced by the arguments in order.
std::string FormatErreur(const std::string& code, const std::vector<std::string>& args);

// What the controls of a mapping row hold, as the checks read them.
struct TEtatLigneMapping {
    bool Valide = true;
    // 0: system field, 1: custom field, -1: no choice.
    int TypeChamp = 0;
    // The system field chosen; empty when none is.
    std::string NomSysteme;
    std::string NomPerso;
    std::string NomAffichage;
    std::string NomDansFichier;
};

// Checks every ticked row in order, then that each mandatory system field is chosen. Answers
// the errors found, in order.
std::vector<TErreurMapping> IsInitValid(const std::vector<TEtatLigneMapping>& lignes,
                                        const std::vector<std::string>& obligatoires);

} // namespace ardela::exchange
