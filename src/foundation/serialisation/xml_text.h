#pragma once

#include <string>

namespace pugi {
class xml_node;
}

namespace ardela::foundation {

// The text of a document whose root is `root`: the declaration version "1.0", encoding
// "utf-8", standalone "no"; elements indented by two blanks per level, one per line (CR LF);
// an element holding only text on one line; the five characters " & ' < > written as entities
// in texts and attribute values, every other character as it is.
std::string XmlDocumentText(pugi::xml_node root);

} // namespace ardela::foundation
