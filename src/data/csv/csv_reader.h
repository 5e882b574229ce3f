#pragma once

#include "foundation/errors/error.h"

#include <string>
#include <string_view>
#include <vector>

namespace ardela::data {

// A CSV text or file that cannot be read, or whose rows do not go into their target.
class EImportCSV_SQLException : public foundation::Error {
public:
    using Error::Error;
};

// Reads the records of a CSV text one by one: values between double quotes may hold the
// separator, doubled quotes and line breaks; a quote inside an unquoted value is a character of
// the value, as RFC 4180 readers take it; records end with CR LF, LF or CR.
class CsvReader {
public:
    CsvReader(std::string_view text, char separator) : text_(text), separator_(separator) {}

    // The line of the record read last, from 1.
    int Line() const { return line_; }

    // False at the end of the text; a blank line is a record of no value, a line "" one of an
    // empty value. An unclosed quote raises EImportCSV_SQLException.
    bool Next(std::vector<std::string>& values);

private:
    std::string_view text_;
    char separator_;
    std::size_t pos_ = 0;
    int line_ = 0;
};

} // namespace ardela::data
