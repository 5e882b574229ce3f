/*
 * Turns persistent objects into XML and back, driven by the property descriptors of their class.
 * An object goes through a mapper chosen from one process-wide list, and the mapper calls the
 * serializer again for nested objects and collection items. Writing first tries TextWriter, which
 * produces the text directly, and builds a pugixml document only when that writer declines.
 * Reading parses a document and fills an existing object in place. The string, stream and file
 * entry points end in WriteToBytes or ReadFromBytes, so a format change in WritePropertyToXml must
 * be repeated in TextWriter.
 */
#include "xml_serializer.h"

#include "foundation/core/scope_guard.h"
#include "foundation/files/file_util.h"
#include "foundation/messages/vortan_erreur.h"
#include "foundation/serialisation/xml_text.h"
#include "foundation/serialisation/xml_value_text.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_codec.h"

#include <pugixml.hpp>

#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

namespace ardela::foundation {
namespace {

// A function-local static is built on the first call, so a registration made while another source
// file's statics are initialised finds the list ready.
std::vector<XmlMapperClass>& Mappers()
{
    // The default mapper must stay at index 0: TextWriter::Element recognises it by that position,
    // and MapperFor tries it last.
    static std::vector<XmlMapperClass> mappers{
        {&TXmlMapper::ValidObject, [](TXmlSerializer& s) { return std::make_unique<TXmlMapper>(s); }}};
    return mappers;
}

// Searches from the newest registration back, so a later mapper wins over an earlier one that
// accepts the same object. Null when none accepts, and the callers then skip the object without an
// error.
std::unique_ptr<TXmlMapper> MapperFor(const Persistent& object, TXmlSerializer& serializer)
{
    const auto& mappers = Mappers();
    for (auto it = mappers.rbegin(); it != mappers.rend(); ++it) {
        if (it->ValidObject(object)) {
            return it->Create(serializer);
        }
    }
    return nullptr;
}

// Each line is closed by CR LF, the last one included. That keeps a trailing empty line: the lines
// "a" and "" give "a", CR LF, CR LF, which TextLines splits back into the same two.
std::string LinesText(const StringList& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// The break may be CR LF, a lone CR or a lone LF. A final break adds no empty line, and an empty
// text gives an empty list.
StringList TextLines(std::string_view text)
{
    StringList lines;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        // The pair has to be consumed as one break; taking CR and LF separately would add an empty
        // line between two lines.
        const std::size_t next = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
        text.remove_prefix(next);
    }
    return lines;
}

// An item may carry either the XML root name of the class or the class name itself. Blank text,
// comments and elements with other names fail the test and are passed over by the collection loop.
bool IsItemElement(pugi::xml_node child, const ClassDescriptor& itemClass)
{
    return child.type() == pugi::node_element &&
           (SameText(child.name(), itemClass.XmlRootName()) || SameText(child.name(), itemClass.Name()));
}

// Falls back to the attribute when the element is null. pugixml gives an empty string, not a null
// pointer, for an element without text.
const char* NodeText(pugi::xml_node element, pugi::xml_attribute attribute)
{
    return element ? element.text().get() : attribute.value();
}

// Looks for a child element first and for an attribute only without one, whatever form the
// property is written in, so a document using the other form still loads. A property found in
// neither place keeps the value the object already had.
void ReadPropertyFromXml(TXmlSerializer& serializer, const PropertyDescriptor& property, Persistent& object,
                         pugi::xml_node element, const TFormatSettings& settings)
{
    const pugi::xml_node child = element.child(property.XmlName().c_str());
    const pugi::xml_attribute attribute =
        child ? pugi::xml_attribute() : element.attribute(property.XmlName().c_str());
    if (!child && !attribute) {
        return;
    }
    switch (property.Type()) {
    case PropertyType::Object:
        // The nested object is filled where it stands and is not created here: when the property
        // holds none, its element is ignored. An attribute of that name cannot describe an object,
        // hence the error.
        if (Persistent* sub = property.GetObject(object)) {
            if (!child) {
                throw EXmlSerializer("Elément attendu : " + property.XmlName());
            }
            serializer.ReadObject(*sub, child);
        }
        return;
    case PropertyType::StringList:
        property.SetStrings(object, TextLines(NodeText(child, attribute)));
        return;
    case PropertyType::Collection:
        if (child) {
            for (pugi::xml_node item : child.children()) {
                if (IsItemElement(item, *property.ReferencedClass())) {
                    // Items are appended to those the collection already holds; nothing is cleared
                    // beforehand.
                    serializer.ReadObject(property.AddItem(object), item);
                }
            }
        }
        return;
    default:
        // Values that cannot be set or read from XML are skipped silently, even when the document
        // has them.
        if (property.IsWritable() && IsXmlReadable(property.Type())) {
            property.SetValue(object, XmlTextValue(property, NodeText(child, attribute), settings));
        }
    }
}

// The value property's text as the document holds it; none when it is not written.
std::optional<std::string> StoredValueText(const PropertyDescriptor& property, const Persistent& object,
                                           const TFormatSettings& settings)
{
    const Value value = property.GetValue(object);
    std::optional<std::string> text = XmlValueText(property, value, settings);
    // A value equal to the declared default is left out. Since reading leaves absent properties
    // untouched, the default comes back only if the target object already holds it.
    if (!text || (property.Default() && value == *property.Default())) {
        return std::nullopt;
    }
    return text;
}

// Object, string-list and collection properties return from the switch before the IsWritable test,
// so they are written even when the property itself cannot be assigned. TextWriter::Child keeps
// the same order of tests.
void WritePropertyToXml(TXmlSerializer& serializer, const PropertyDescriptor& property,
                        const Persistent& object, pugi::xml_node element, const TFormatSettings& settings)
{
    switch (property.Type()) {
    case PropertyType::Object:
        if (const Persistent* sub = property.GetObject(object)) {
            serializer.WriteObject(*sub, element.append_child(property.XmlName().c_str()));
        }
        return;
    case PropertyType::StringList:
        // An empty list still gets its element. Reading it back then empties the target's list,
        // whereas a missing element would leave the old lines there.
        element.append_child(property.XmlName().c_str())
            .text()
            .set(LinesText(property.GetStrings(object)).c_str());
        return;
    case PropertyType::Collection: {
        pugi::xml_node collection = element.append_child(property.XmlName().c_str());
        for (std::size_t i = 0; i < property.ItemCount(object); ++i) {
            const Persistent& item = property.Item(object, i);
            serializer.WriteObject(item, collection.append_child(item.ClassType().XmlRootName().c_str()));
        }
        return;
    }
    default:
        break;
    }
    if (!property.IsWritable()) {
        return;
    }
    const std::optional<std::string> text = StoredValueText(property, object, settings);
    if (!text) {
        return;
    }
    if (property.GetXmlForm() == XmlForm::Element) {
        element.append_child(property.XmlName().c_str()).text().set(text->c_str());
    } else {
        element.append_attribute(property.XmlName().c_str()).set_value(text->c_str());
    }
}

// These kinds become child elements whatever their XML form says. The list must match the cases of
// the switches in WritePropertyToXml and Child, or a property would be written twice or lost.
bool IsElementKind(PropertyType type)
{
    return type == PropertyType::Object || type == PropertyType::StringList ||
           type == PropertyType::Collection;
}

// Writes the text that XmlDocumentText gives of the document the default mapper makes, without
// making the document (most of the writing of an audit row): an element's attributes first,
// then its child elements, each in the order of the properties, as the document prints them.
class TextWriter {
public:
    explicit TextWriter(std::string& out) : out_(out), settings_(XmlFormatSettings()) {}

    // False when a mapper of its own writes the object or one inside it: that one needs the
    // document.
    bool Element(const Persistent& object, const std::string& name, int depth)
    {
        // Repeats the search of MapperFor, but keeps the index, because the position tells the
        // default mapper from a registered one.
        const auto& mappers = Mappers();
        std::size_t chosen = mappers.size();
        for (std::size_t i = mappers.size(); i-- > 0;) {
            if (mappers[i].ValidObject(object)) {
                chosen = i;
                break;
            }
        }
        // On false, the output may already hold part of the enclosing elements. The refusal passes
        // up through every level to WriteToBytes, which drops the whole text.
        if (chosen != mappers.size() && chosen != 0) {
            return false;
        }
        Open(name, depth);
        // No mapper accepts the object: WriteObject would leave its element empty, so an empty tag
        // is written here.
        if (chosen == mappers.size()) {
            out_ += "/>\r\n";
            return true;
        }
        const auto& properties = object.ClassType().Properties(ClassDescriptor::Order::OwnFirst);
        // First pass, attributes only. They must all be out before the tag is closed, so the
        // properties are walked a second time for the children.
        for (const PropertyDescriptor* property : properties) {
            if (IsElementKind(property->Type()) || property->GetXmlForm() == XmlForm::Element ||
                !property->IsStored(object) || !property->IsWritable()) {
                continue;
            }
            if (const auto text = StoredValueText(*property, object, settings_)) {
                out_ += ' ';
                out_ += property->XmlName().c_str();
                out_ += "=\"";
                AppendXmlEncoded(out_, text->c_str());
                out_ += '"';
            }
        }
        // Whether there are children is known only after trying them, so the tag is closed
        // provisionally and the position before it kept. With 8 characters written, open is 8 and
        // children 11; if the size is still 11 afterwards, the text is cut back to 8 and ends as
        // an empty tag.
        const std::size_t open = out_.size();
        out_ += ">\r\n";
        const std::size_t children = out_.size();
        for (const PropertyDescriptor* property : properties) {
            if (property->IsStored(object) && !Child(*property, object, depth + 1)) {
                return false;
            }
        }
        if (out_.size() == children) {
            out_.resize(open);
            out_ += "/>\r\n";
        } else {
            Close(name, depth);
        }
        return true;
    }

private:
    // The child element of a stored property, if it makes one.
    bool Child(const PropertyDescriptor& property, const Persistent& object, int depth)
    {
        switch (property.Type()) {
        case PropertyType::Object:
            if (const Persistent* sub = property.GetObject(object)) {
                return Element(*sub, property.XmlName(), depth);
            }
            return true;
        case PropertyType::StringList:
            TextElement(property.XmlName(), LinesText(property.GetStrings(object)), depth);
            return true;
        case PropertyType::Collection: {
            const std::size_t count = property.ItemCount(object);
            Open(property.XmlName(), depth);
            if (count == 0) {
                out_ += "/>\r\n";
                return true;
            }
            out_ += ">\r\n";
            for (std::size_t i = 0; i < count; ++i) {
                const Persistent& item = property.Item(object, i);
                if (!Element(item, item.ClassType().XmlRootName(), depth + 1)) {
                    return false;
                }
            }
            Close(property.XmlName(), depth);
            return true;
        }
        default:
            break;
        }
        // A value in attribute form was written by the first pass of Element and must not appear
        // again here.
        if (property.GetXmlForm() == XmlForm::Element && property.IsWritable()) {
            if (const auto text = StoredValueText(property, object, settings_)) {
                TextElement(property.XmlName(), *text, depth);
            }
        }
        return true;
    }

    // A document keeps names and texts up to their first NUL.
    void Open(const std::string& name, int depth)
    {
        // Two blanks per level, the root being at depth 0; an element at depth 2 starts after
        // four. The tag is left open for attributes or the closing characters.
        out_.append(static_cast<std::size_t>(depth) * 2, ' ');
        out_ += '<';
        out_ += name.c_str();
    }
    void Close(const std::string& name, int depth)
    {
        out_.append(static_cast<std::size_t>(depth) * 2, ' ');
        out_ += "</";
        out_ += name.c_str();
        out_ += ">\r\n";
    }
    // The text stands directly between the tags, with no line break or indentation added, because
    // reading keeps blanks and breaks as part of the value.
    void TextElement(const std::string& name, const std::string& text, int depth)
    {
        Open(name, depth);
        out_ += '>';
        AppendXmlEncoded(out_, text.c_str());
        out_ += "</";
        out_ += name.c_str();
        out_ += ">\r\n";
    }

    std::string& out_;
    const TFormatSettings settings_;
};

} // namespace

void TXmlMapper::SaveToXml(const Persistent& object, pugi::xml_node element)
{
    const TFormatSettings& settings = FXmlSerial.Settings();
    for (const PropertyDescriptor* property :
         object.ClassType().Properties(ClassDescriptor::Order::OwnFirst)) {
        if (property->IsStored(object)) {
            WritePropertyToXml(FXmlSerial, *property, object, element, settings);
        }
    }
}

// An Error is raised again with the class and property in front, to show where loading stopped.
// Properties read before the failure keep their new values.
void TXmlMapper::LoadFromXml(Persistent& object, pugi::xml_node element)
{
    const TFormatSettings& settings = FXmlSerial.Settings();
    for (const PropertyDescriptor* property :
         object.ClassType().Properties(ClassDescriptor::Order::OwnFirst)) {
        try {
            ReadPropertyFromXml(FXmlSerial, *property, object, element, settings);
        } catch (const Error& error) {
            throw EXmlSerializer(object.ClassName() + "." + property->Name() + " : \"" + error.what() + "\"");
        }
    }
}

// A new mapper takes precedence over those registered before it. It also makes WriteToBytes use
// the document for any object tree in which it is the one chosen.
void TXmlSerializer::RegisterMapper(XmlMapperClass mapperClass)
{
    Mappers().push_back(mapperClass);
}

void TXmlSerializer::WriteObject(const Persistent& object, pugi::xml_node element)
{
    if (auto mapper = MapperFor(object, *this)) {
        mapper->SaveToXml(object, element);
    }
}

void TXmlSerializer::ReadObject(Persistent& object, pugi::xml_node element)
{
    // Items of a class that holds a collection of its own class: a hostile document must not
    // exhaust the stack.
    constexpr int kMaxDepth = 64;
    // The counter holds the objects being read at this moment, so 64 nested levels pass and the
    // 65th raises. The test comes before the increment because the guard that undoes it does not
    // exist yet.
    if (depth_ >= kMaxDepth) {
        throw EXmlSerializer("Objets imbriqués trop profondément");
    }
    ++depth_;
    const ScopeGuard leave([this] { --depth_; });
    if (auto mapper = MapperFor(object, *this)) {
        mapper->LoadFromXml(object, element);
    }
}

// The settings are obtained on first use and kept, so the nested objects handled by one serializer
// share them.
const TFormatSettings& TXmlSerializer::Settings()
{
    if (!settings_) {
        settings_ = XmlFormatSettings();
    }
    return *settings_;
}

std::string TXmlSerializer::WriteToBytes(const Persistent& object)
{
    // The direct writer appends to the declaration line. If it declines, this partial text is
    // abandoned and the document is built from the start.
    std::string text = XmlDeclarationLine();
    if (TextWriter(text).Element(object, object.ClassType().XmlRootName(), 0)) {
        return text;
    }
    TXmlSerializer serializer;
    pugi::xml_document document;
    const pugi::xml_node root = document.append_child(object.ClassType().XmlRootName().c_str());
    serializer.WriteObject(object, root);
    return XmlDocumentText(root);
}

void TXmlSerializer::ReadFromBytes(Persistent& object, std::string_view bytes)
{
    // No DTD is ever processed: a document that carries one is refused, and only the five
    // predefined entities and character references are expanded.
    // Texts keep their line breaks and blanks as written (an element holding only blanks
    // included).
    constexpr unsigned kParseOptions =
        (pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype | pugi::parse_ws_pcdata_single) &
        ~(pugi::parse_eol | pugi::parse_wconv_attribute);
    pugi::xml_document document;
    // With parse_ws_pcdata_single, blank text is kept only as the sole content of its element, so
    // indentation between elements makes no nodes. Without the two removed flags, pugixml leaves
    // CR LF pairs in texts, and tabs and breaks in attribute values, unconverted.
    const pugi::xml_parse_result result = document.load_buffer(bytes.data(), bytes.size(), kParseOptions);
    if (!result) {
        throw EXmlSerializer(std::string("XML incorrect : ") + result.description() + " (position " +
                             std::to_string(result.offset) + ")");
    }
    // The check depends on parse_doctype: without that flag pugixml skips the declaration without
    // a trace and this loop would find nothing.
    for (pugi::xml_node node : document.children()) {
        if (node.type() == pugi::node_doctype) {
            throw EXmlSerializer("XML incorrect : les DTD ne sont pas acceptées");
        }
    }
    const pugi::xml_node root = document.document_element();
    // The root must bear the XML root name; the plain class name, accepted for collection items,
    // does not pass here.
    if (!root || !SameText(root.name(), object.ClassType().XmlRootName())) {
        throw EXmlSerializer("Impossible de charger l'objet " + object.ClassName());
    }
    TXmlSerializer serializer;
    serializer.ReadObject(object, root);
}

// WriteToBytes gives Windows-1252 bytes; only this string form is UTF-8, and ReadFromString
// converts it back before parsing.
std::string TXmlSerializer::WriteToString(const Persistent& object)
{
    return Windows1252ToUtf8(WriteToBytes(object));
}

void TXmlSerializer::ReadFromString(Persistent& object, std::string_view text)
{
    ReadFromBytes(object, Utf8ToWindows1252(text));
}

void TXmlSerializer::WriteToStream(const Persistent& object, std::ostream& stream)
{
    // The document is complete before the first byte is written, so a failure while serialising
    // leaves the stream untouched.
    const std::string bytes = WriteToBytes(object);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!stream) {
        throw EXmlSerializer("Erreur d'écriture du document XML");
    }
}

void TXmlSerializer::ReadFromStream(Persistent& object, std::istream& stream)
{
    std::ostringstream bytes;
    // Takes everything from the current position to the end. An empty stream gives an empty text,
    // which the parser rejects, so the caller gets an EXmlSerializer.
    bytes << stream.rdbuf();
    ReadFromBytes(object, bytes.str());
}

void TXmlSerializer::WriteToFile(const Persistent& object, const std::string& fileName)
{
    try {
        EcritFichierSur(fileName, [&object](std::ostream& file) { WriteToStream(object, file); });
    } catch (const TVortanErreur& e) {
        throw EXmlSerializer("Impossible de créer le fichier " + fileName + " : " + e.what());
    }
}

void TXmlSerializer::ReadFromFile(Persistent& object, const std::string& fileName)
{
    // Binary mode keeps CR LF as stored; text mode on Windows would change the line breaks inside
    // values.
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        throw EXmlSerializer("Impossible d'ouvrir le fichier " + fileName);
    }
    ReadFromStream(object, file);
}

} // namespace ardela::foundation
