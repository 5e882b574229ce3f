#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ardela::foundation {

// The process-wide lists of texts read as true and as false, compared without regard to case
// (ASCII letters). The first entry of each list is the text written for the value. An empty list
// stands for "true" or "false", which are also the lists at start.
std::vector<std::string> TrueBoolStrs();
std::vector<std::string> FalseBoolStrs();
void SetBoolStrs(std::vector<std::string> trueTexts, std::vector<std::string> falseTexts);
// Puts a text at the front of a list, so that it is the one written from then on.
void InsertTrueBoolStrAtFront(std::string text);
void InsertFalseBoolStrAtFront(std::string text);
bool IsTrueBoolStr(std::string_view text);
bool IsFalseBoolStr(std::string_view text);

// A number (zero is false, any other true, "," or "." as decimal separator) or a text of the
// lists.
std::optional<bool> TryStrToBool(std::string_view text);
bool StrToBool(std::string_view text); // EConvertError
// With useBoolStrs the first texts of the lists, otherwise "-1" and "0" as the platform writes.
std::string BoolToStr(bool value, bool useBoolStrs = false);

} // namespace ardela::foundation
