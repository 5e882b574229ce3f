#pragma once

#include "data/datasets/qd_custom_dataset.h"
#include "foundation/text/text_codec.h"
#include "foundation/work/progress.h"

#include <array>
#include <functional>
#include <ostream>
#include <string>

namespace ardela::data {

// What the writer could not write (a field of a type that CSV does not carry).
class EExportCSVException : public foundation::Error {
public:
    using Error::Error;
};

// Options of a CSV file, owned by the caller. An empty picture writes the French default form.
class TEncodingCSV {
public:
    std::string FormatTime = "hh:nn:ss";
    std::string FormatDateTime = "dd/mm/yyyy hh:nn:ss";
    std::string FormatDate = "dd/mm/yyyy";
    // Of every byte written to a stream or a file; SaveToString gives the text itself.
    foundation::TextEncoding Encoding = foundation::TextEncoding::Ansi;
    // The delimiter inside texts written "%SP%", CR LF inside texts written "%RL%".
    bool EncodeSP = true;
    bool EncodeRL = true;
    // The header shows the fields' captions instead of their names.
    bool UseDisplayName = false;

    const std::string& GetBooleanValues(bool value) const { return FBooleanValues[value ? 1 : 0]; }
    void SetBooleanValues(bool value, std::string text) { FBooleanValues[value ? 1 : 0] = std::move(text); }

private:
    std::array<std::string, 2> FBooleanValues{"False", "True"};
};

// Lets a caller rename a column in the header.
using TOnFieldNameWrite = std::function<void(std::string& fieldName)>;

// The CSV writer of the program: a header of the field names, then one line per row from the
// first, every value between double quotes with inner quotes doubled, CR LF after every line,
// no byte-order mark; blobs as X'…' hexadecimal. Each line is encoded and written as soon as it
// is built. The dataset's position is kept; a pending edit is posted first.
class TExportCSV {
public:
    explicit TExportCSV(TQDCustomDataSet& dataSet, char delimitateur = ';')
        : DataSet(dataSet), Delimitateur(delimitateur)
    {}

    TQDCustomDataSet& DataSet;
    // Names of the columns, ";"-separated; empty for every field. Unknown names are skipped.
    std::string FieldList;
    char Delimitateur;
    // Not owned; without one, DefaultEncoding, the French default forms, both escapes on.
    const TEncodingCSV* EncodingCSV = nullptr;
    foundation::TextEncoding DefaultEncoding = foundation::TextEncoding::Ansi;
    TOnFieldNameWrite OnFieldNameWrite;
    // (line written, header and rows + 1).
    foundation::TProgressEvent OnProgress;

    void SaveToStream(std::ostream& stream);
    // Written beside and renamed over the file: a failed save leaves the old file, never a part.
    void SaveToFile(const std::string& fileName);
    std::string SaveToString();

private:
    void Write(const std::function<void(const std::string& line)>& emit);
    std::vector<int> PrepareFields() const;
    void AppendCell(std::string& line, int field, const foundation::Value& value) const;
    void DoProgress(int position, int maximum) const;
};

// Writes the dataset to the file, with the separator ";" unless told otherwise. Without options
// the file is UTF-8: the program reads it back as it was, whatever its texts hold.
void SaveDataSetToCSV(TQDCustomDataSet& dataSet, const std::string& fichierCSV,
                      const TEncodingCSV* format = nullptr, const TOnFieldNameWrite& onFieldNameWrite = {},
                      char delimitateur = ';');

// The text between double quotes, inner quotes doubled.
void AppendCsvQuoted(std::string& out, std::string_view text);

} // namespace ardela::data
