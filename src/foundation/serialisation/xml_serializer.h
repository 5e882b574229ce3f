#pragma once

#include "foundation/core/format_settings.h"
#include "foundation/descriptors/descriptor.h"
#include "foundation/errors/error.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pugi {
class xml_node;
}

namespace ardela::foundation {

// Every failure of the XML serialisation: a root element of another name, a property that cannot
// be read ("Classe.Propriété : \"raison\""), malformed XML, a file that cannot be opened.
class EXmlSerializer : public Error {
public:
    using Error::Error;
};

class TXmlSerializer;

// Writes an object into an element and fills it back. The generic mapper walks the descriptors:
// value properties become attributes (or child elements when declared XmlElement), sub-objects
// child elements, string lists child elements holding the lines, collections child elements
// holding one element per item.
class TXmlMapper {
public:
    explicit TXmlMapper(TXmlSerializer& xmlSerial) : FXmlSerial(xmlSerial) {}
    virtual ~TXmlMapper() = default;

    virtual void LoadFromXml(Persistent& object, pugi::xml_node element);
    virtual void SaveToXml(const Persistent& object, pugi::xml_node element);
    static bool ValidObject(const Persistent&) { return true; }

protected:
    TXmlSerializer& FXmlSerial;
};

// A mapper class: whether it handles an object, and how to make one for one call.
struct XmlMapperClass {
    bool (*ValidObject)(const Persistent& object);
    std::unique_ptr<TXmlMapper> (*Create)(TXmlSerializer& xmlSerial);
};

// Objects to XML documents and back. Numbers are written with "." and dates in the current
// settings' short date and long time forms, without touching any process-wide setting.
class TXmlSerializer {
public:
    // The "text form" that the audit trail stores: every byte of the UTF-8 document becomes one
    // Windows-1252 character (é, bytes C3 A9, becomes "Ã©").
    static std::string WriteToString(const Persistent& object);
    static void ReadFromString(Persistent& object, std::string_view text);
    // The UTF-8 document, without byte-order mark.
    static void WriteToStream(const Persistent& object, std::ostream& stream);
    static void ReadFromStream(Persistent& object, std::istream& stream);
    static void WriteToFile(const Persistent& object, const std::string& fileName);
    static void ReadFromFile(Persistent& object, const std::string& fileName);
    // Mappers registered later take precedence. Register at start-up only.
    static void RegisterMapper(XmlMapperClass mapperClass);
    template <typename M>
    static void RegisterMapper()
    {
        RegisterMapper({&M::ValidObject, [](TXmlSerializer& s) -> std::unique_ptr<TXmlMapper> {
                            return std::make_unique<M>(s);
                        }});
    }

    void WriteObject(const Persistent& object, pugi::xml_node element);
    void ReadObject(Persistent& object, pugi::xml_node element);

    // The document as bytes (UTF-8), and the parse of such bytes.
    static std::string WriteToBytes(const Persistent& object);
    static void ReadFromBytes(Persistent& object, std::string_view bytes);

    // The settings of the values of one document, made once for all its objects.
    const TFormatSettings& Settings();

private:
    TXmlSerializer() = default;

    int depth_ = 0;
    std::optional<TFormatSettings> settings_;
};

} // namespace ardela::foundation
