#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ardela::foundation {

// A text cut into lines as a string list reads it: CR LF, LF or CR alone end a line, and a
// final line end gives no empty last line.
std::vector<std::string> TextToLines(std::string_view text);

// The lines of a string list as one text, each followed by the line end.
std::string LinesToText(const std::vector<std::string>& lines, std::string_view lineEnd = "\r\n");

} // namespace ardela::foundation
