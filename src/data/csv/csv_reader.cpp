#include "data/csv/csv_reader.h"

#include <algorithm>

namespace ardela::data {

bool CsvReader::Next(std::vector<std::string>& values)
{
    values.clear();
    if (pos_ >= text_.size()) {
        return false;
    }
    ++line_;
    std::string value;
    bool quoted = false;
    // Only a quote that starts a value opens a quoted section; any other is a literal character.
    bool atStart = true;
    bool blank = true;
    while (pos_ < text_.size()) {
        if (quoted) {
            // Up to the next quote at once: it closes the value or is doubled.
            const std::size_t quote = std::min(text_.find('"', pos_), text_.size());
            value.append(text_.substr(pos_, quote - pos_));
            pos_ = quote + 1;
            if (quote == text_.size()) {
                break;
            }
            if (pos_ < text_.size() && text_[pos_] == '"') {
                value += text_[pos_++];
            } else {
                quoted = false;
            }
            continue;
        }
        const char c = text_[pos_++];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') {
                ++pos_;
            }
            break;
        }
        blank = false;
        if (c == '"' && atStart) {
            quoted = true;
            atStart = false;
        } else if (c == separator_) {
            values.push_back(std::move(value));
            value.clear();
            atStart = true;
        } else {
            value += c;
            atStart = false;
        }
    }
    if (quoted) {
        throw EImportCSV_SQLException("Guillemet non fermé à la ligne " + std::to_string(line_));
    }
    if (!blank) {
        values.push_back(std::move(value));
    }
    return true;
}

} // namespace ardela::data
