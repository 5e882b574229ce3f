#pragma once

#include "data/datasets/qd_custom_dataset.h"

#include <functional>
#include <ostream>
#include <string>

namespace ardela::data {

// Options of a CSV file: pictures of dates and times (empty: the field's text), the separator
// inside texts written "%SP%", Boolean texts (empty: the field's text).
struct TEncodingCSV {
    std::string FormatDate;
    std::string FormatTime;
    std::string FormatDateTime;
    bool EncodeSP = true;
    std::string TrueText;
    std::string FalseText;
};

// Lets a caller rename a column in the header.
using TOnFieldNameWrite = std::function<void(std::string& fieldName)>;

// The CSV writer: a header of the field names, then one line per row from the first, every
// text between double quotes with inner quotes doubled, CR LF after every line; blobs as
// X'…' hexadecimal. The dataset's position is kept; a pending edit is posted first.
class TExportCSV {
public:
    explicit TExportCSV(TQDCustomDataSet& dataSet, char delimitateur = ';')
        : DataSet(dataSet), Delimitateur(delimitateur)
    {}

    TQDCustomDataSet& DataSet;
    char Delimitateur;
    TOnFieldNameWrite OnFieldNameWrite;
    const TEncodingCSV* Format = nullptr;

    void SaveToStream(std::ostream& stream);
    std::string SaveToString();

private:
    void AppendCell(std::string& line, const TQDFieldDef& field, const foundation::Value& value) const;
};

// Writes the dataset to the file, with the separator ";" unless told otherwise.
void SaveDataSetToCSV(TQDCustomDataSet& dataSet, const std::string& fichierCSV,
                      const TEncodingCSV* format = nullptr, const TOnFieldNameWrite& onFieldNameWrite = {},
                      char delimitateur = ';');

// The text between double quotes, inner quotes doubled.
void AppendCsvQuoted(std::string& out, std::string_view text);

} // namespace ardela::data
