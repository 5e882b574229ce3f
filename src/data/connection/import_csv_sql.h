#pragma once

#include "data/csv/csv_reader.h"
#include "data/datasets/qd_custom_dataset.h"
#include "foundation/work/progress.h"

#include <functional>
#include <string>
#include <string_view>

namespace ardela::data {

class TQDConnectionCustom;

// Lets a caller rewrite each value read from CSV before it goes into its field.
using TOnFieldValue =
    std::function<void(TQDCustomDataSet& sender, const std::string& tableName, const std::string& fieldName,
                       TFieldType fieldType, foundation::Value& fieldValue)>;

// The bytes of a blob written X'hex' (the form of blobs in CSV); EConvertError for any other text.
foundation::Bytes BlobFromHexLiteral(std::string_view text);

// The CSV importer: reads a file or a text of the CSV format (header of field names, quoted
// values with inner quotes doubled, line breaks allowed inside quotes, CR LF or LF), maps the
// header to the dataset's fields (exact name, else the encoded name; missing ones created as
// strings with AutoCreerChamp, ignored otherwise), and posts every row.
class ImportCSV_SQL {
public:
    std::string FileName;
    // The CSV itself instead of a file, when UseTexte.
    std::string ChargeContenuParTexte;
    bool UseTexte = false;
    TQDCustomDataSet* DataSet = nullptr;
    TQDConnectionCustom* Connection = nullptr;
    // The name handed to OnFieldValue.
    std::string TableName;
    char Separateur = ';';
    bool AutoCreerChamp = false;
    // Skips the rows that a unique index of the target refuses (EQDDuplicateKey); without it
    // the first such row fails the load.
    bool GereDoublonIndex = false;
    // Picture of the dates of the file (empty: the French short date).
    std::string FormatLectureCSVDate;
    TOnFieldValue OnFieldValue;
    TQDCustomDataSet::TDataSetNotifyEvent OnBeforePostData;
    // After each record: (its line, the lines of the text, the file).
    foundation::TProgressEvent OnProgress;

    // Raises EImportCSV_SQLException; a text load wraps the message in
    // "En chargeant : Depuis un texte interne (" … ")".
    void Execute();
    std::string EncodeFieldName(const std::string& nom) const;

private:
    void Load(const std::string& text);
    std::vector<int> MapHeader(std::vector<std::string>& header);
    foundation::Value ReadValue(const TQDFieldDef& field, std::string&& text) const;
};

} // namespace ardela::data
