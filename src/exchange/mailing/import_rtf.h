#pragma once

#include <string>
#include <string_view>

namespace ardela::exchange {

// Whether the bytes start with the RTF signature "{\rtf".
bool EstRTF(std::string_view Contenu);

// The HTML of an RTF document as older bases stored mailing bodies: its paragraphs and line
// breaks, bold, italic and underline, and its characters (Windows-1252 escapes and Unicode);
// fonts, colours, pictures and the other destinations are left out. Never fails: what is not
// understood is skipped.
std::string RTFVersHTML(std::string_view RTF);

} // namespace ardela::exchange
