/*
 * Turns a pugixml element tree into indented text without using the library's own writer. The
 * declaration line comes first, then one recursive walk appends the elements to a single string,
 * sending attribute values and text through the same encoder. The walk reads the tree and never
 * changes it.
 */
#include "xml_text.h"

#include <pugixml.hpp>

#include <cstring>

namespace ardela::foundation {
namespace {

constexpr const char* kLineBreak = "\r\n";

} // namespace

void AppendXmlEncoded(std::string& out, const char* text)
{
    for (const char* p = text; *p; ++p) {
        // the run up to the next character to encode goes as it is
        const std::size_t run = std::strcspn(p, "\"&'<>");
        out.append(p, run);
        p += run;
        switch (*p) {
        // The run reached the terminator. Returning here matters, because the loop's ++p would
        // step past the NUL and read beyond the text.
        case '\0':
            return;
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '<':
            out += "&lt;";
            break;
        default: // '>'
            out += "&gt;";
        }
    }
}

namespace {

void AppendElement(std::string& out, pugi::xml_node element, int depth)
{
    const auto indent = static_cast<std::size_t>(depth) * 2;
    out.append(indent, ' ');
    out += '<';
    out += element.name();
    for (pugi::xml_attribute attribute : element.attributes()) {
        out += ' ';
        out += attribute.name();
        out += "=\"";
        AppendXmlEncoded(out, attribute.value());
        out += '"';
    }
    const pugi::xml_node firstChild = element.first_child();
    if (!firstChild) {
        out += "/>";
        out += kLineBreak;
        return;
    }
    out += '>';
    // Text alone stays between its tags, since a line break or indent there would become part of
    // the value. With other children, just the elements are written, one level deeper.
    if (firstChild.type() == pugi::node_pcdata && !firstChild.next_sibling()) {
        AppendXmlEncoded(out, firstChild.value());
    } else {
        out += kLineBreak;
        for (pugi::xml_node child : element.children()) {
            if (child.type() == pugi::node_element) {
                AppendElement(out, child, depth + 1);
            }
        }
        out.append(indent, ' ');
    }
    out += "</";
    out += element.name();
    out += '>';
    out += kLineBreak;
}

} // namespace

std::string XmlDeclarationLine()
{
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>") + kLineBreak;
}

std::string XmlDocumentText(pugi::xml_node root)
{
    std::string out = XmlDeclarationLine();
    AppendElement(out, root, 0);
    return out;
}

} // namespace ardela::foundation
