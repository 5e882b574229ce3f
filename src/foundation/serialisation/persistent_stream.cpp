/*
 * Writes an object's properties as names followed by tagged values, and reads them back by name.
 * Writing walks the class descriptor and recurses through sub-objects and collection items, with
 * the prefix carrying the dotted path of a sub-object. Reading handles one property per call:
 * ReadPropertyAt takes the name, ReadNamedProperty follows its dots to the owning object. The
 * property type selects the encoding in both WriteValue and ReadValue, so those two switches must
 * stay in step. A depth counter is passed down on both sides.
 */
#include "persistent_stream.h"

#include "foundation/text/text_case.h"

#include <nlohmann/json.hpp>

namespace ardela::foundation {
namespace {

// Collections of objects holding collections: a hostile stream must not exhaust the stack.
constexpr int kMaxNesting = 32;

// Declared ahead because writing is recursive: WriteProperty calls it for sub-objects, and
// WriteCollection for items.
void WritePropertiesWithPrefix(ComponentWriter& writer, const Persistent& object, const std::string& prefix,
                               int depth);
// Declared ahead because ReadCollection calls it for the properties of each item, which may hold
// collections in turn.
void ReadPropertyAt(ComponentReader& reader, Persistent& object, int depth);

// Bit i of the mask stands for the member with ordinal i, so a mask of 5 (binary 101) gives the
// names of ordinals 0 and 2. Bits beyond the enumeration's count are ignored.
std::vector<std::string> SetMemberNames(const EnumInfo& info, std::uint64_t mask)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < info.Count(); ++i) {
        if ((mask >> i) & 1) {
            names.push_back(info.NameOf(static_cast<std::int64_t>(i)));
        }
    }
    return names;
}

// The value that a non-ordinal property leaves out when it declares no default.
bool IsEmptyValue(PropertyType type, const Value& value)
{
    switch (type) {
    case PropertyType::Float:
        return value.ToDouble() == 0;
    case PropertyType::Currency:
        return value.ToMoney().IsZero();
    case PropertyType::DateTime:
    case PropertyType::Date:
    case PropertyType::Time:
        return value.ToDateTime().Value() == 0;
    case PropertyType::Text:
        return value.ToText().empty();
    case PropertyType::Blob:
        return value.Get<Bytes>() == nullptr || value.Get<Bytes>()->empty();
    case PropertyType::Variant:
        return value.HoldsNoValue();
    default:
        return value.IsNull();
    }
}

// A declared default decides alone, even for an empty value: a float with default 5 and value 0 is
// written, since leaving it out would make a new object read back as 5.
bool IsLeftOut(const PropertyDescriptor& property, const Value& value)
{
    if (property.Default()) {
        return value == *property.Default();
    }
    return !IsOrdinalType(property.Type()) && IsEmptyValue(property.Type(), value);
}

void WriteValue(ComponentWriter& writer, const PropertyDescriptor& property, const Value& value)
{
    switch (property.Type()) {
    case PropertyType::Boolean:
        writer.WriteBoolean(value.ToBoolean());
        break;
    case PropertyType::Integer:
    case PropertyType::RecordId:
    case PropertyType::CascadeId:
    case PropertyType::RecordVersion:
    case PropertyType::NullableInteger:
        writer.WriteInteger(value.ToInt64());
        break;
    case PropertyType::Enumeration:
        // Enumerations and sets travel as member names, which ReadValue looks up again, so the
        // stored form does not depend on the ordinals.
        writer.WriteIdent(property.Enumeration()->NameOf(value.ToInt64()));
        break;
    case PropertyType::Set:
        writer.WriteSet(SetMemberNames(*property.Enumeration(), static_cast<std::uint64_t>(value.ToInt64())));
        break;
    case PropertyType::Float:
        writer.WriteExtended(value.ToDouble());
        break;
    case PropertyType::Currency:
        writer.WriteCurrency(value.ToMoney());
        break;
    case PropertyType::DateTime:
    case PropertyType::Date:
    case PropertyType::Time:
    case PropertyType::NullableDateTime:
        writer.WriteDate(value.ToDateTime());
        break;
    case PropertyType::Text:
    case PropertyType::NullableText:
        writer.WriteText(value.ToText());
        break;
    case PropertyType::Variant:
        // A variant is stored as its JSON text. ReadValue returns that text unparsed and leaves
        // the conversion to SetValue.
        writer.WriteText(PropertyTraits<nlohmann::json>::FromValue(value).dump());
        break;
    case PropertyType::Blob: {
        const Bytes blob = PropertyTraits<Bytes>::FromValue(value);
        writer.WriteBinary(std::string_view(reinterpret_cast<const char*>(blob.data()), blob.size()));
        break;
    }
    // WriteProperty deals with these three types itself and returns before it would call
    // WriteValue.
    case PropertyType::Object:
    case PropertyType::StringList:
    case PropertyType::Collection:
        break;
    }
}

void WriteCollection(ComponentWriter& writer, const PropertyDescriptor& property, const Persistent& object,
                     int depth)
{
    // Each item is a list with its own end mark, and one more end mark closes the collection. An
    // empty collection still writes its tag and end, so reading it back clears the items of the
    // target.
    writer.WriteValueType(TValueType::vaCollection);
    for (std::size_t i = 0; i < property.ItemCount(object); ++i) {
        writer.WriteListBegin();
        // The prefix starts empty again: names inside an item are relative to that item, whereas
        // those of a sub-object carry the path from the owner.
        WritePropertiesWithPrefix(writer, property.Item(object, i), {}, depth + 1);
        writer.WriteListEnd();
    }
    writer.WriteListEnd();
}

void WriteProperty(ComponentWriter& writer, const PropertyDescriptor& property, const Persistent& object,
                   const std::string& prefix, int depth)
{
    const std::string name = prefix + property.Name();
    switch (property.Type()) {
    case PropertyType::Object:
        // A sub-object has no entry of its own, only its properties under a longer prefix: "Size"
        // inside "Font" is written as "Font.Size". A null sub-object writes nothing.
        if (const Persistent* sub = property.GetObject(object)) {
            WritePropertiesWithPrefix(writer, *sub, name + ".", depth + 1);
        }
        return;
    case PropertyType::StringList: {
        const StringList& lines = property.GetStrings(object);
        // Since an empty list is not written, reading never touches the lines the target already
        // has.
        if (lines.empty()) {
            return;
        }
        writer.WritePropertyName(name + ".Strings");
        writer.WriteListBegin();
        for (const std::string& line : lines) {
            writer.WriteText(line);
        }
        writer.WriteListEnd();
        return;
    }
    case PropertyType::Collection:
        writer.WritePropertyName(name);
        WriteCollection(writer, property, object, depth);
        return;
    default: {
        const Value value = property.GetValue(object);
        if (value.IsNull() || IsLeftOut(property, value)) {
            return;
        }
        writer.WritePropertyName(name);
        WriteValue(writer, property, value);
    }
    }
}

void WritePropertiesWithPrefix(ComponentWriter& writer, const Persistent& object, const std::string& prefix,
                               int depth)
{
    // The object passed to WriteProperties is at depth 0, so depth 32 is still accepted and 33
    // raises.
    if (depth > kMaxNesting) {
        throw EVortanBinFileException("Objets imbriqués trop profondément");
    }
    for (const PropertyDescriptor* property :
         object.ClassType().Properties(ClassDescriptor::Order::RootFirst)) {
        if (property->IsStored(object)) {
            WriteProperty(writer, *property, object, prefix, depth);
        }
    }
}

// The reverse of SetMemberNames: names with ordinals 0 and 2 give 1 | 4 = 5. A repeated name sets
// the same bit again and changes nothing, while an unknown one raises.
std::uint64_t ReadSetMask(ComponentReader& reader, const EnumInfo& info)
{
    std::uint64_t mask = 0;
    for (const std::string& name : reader.ReadSet()) {
        const auto ordinal = info.OrdinalOf(name);
        if (!ordinal) {
            throw EVortanBinFileException("Elément de propriété incorrect : " + name);
        }
        mask |= std::uint64_t{1} << *ordinal;
    }
    return mask;
}

Value ReadValue(ComponentReader& reader, const PropertyDescriptor& property)
{
    switch (property.Type()) {
    case PropertyType::Boolean:
        return Value(reader.ReadBoolean());
    case PropertyType::Integer:
    case PropertyType::RecordId:
    case PropertyType::CascadeId:
    case PropertyType::RecordVersion:
    case PropertyType::NullableInteger:
        return Value(reader.ReadInteger());
    case PropertyType::Enumeration: {
        const std::string name = reader.ReadIdent();
        const auto ordinal = property.Enumeration()->OrdinalOf(name);
        if (!ordinal) {
            throw EVortanBinFileException("Elément de propriété incorrect : " + name);
        }
        return Value(*ordinal);
    }
    case PropertyType::Set:
        return Value(static_cast<std::int64_t>(ReadSetMask(reader, *property.Enumeration())));
    case PropertyType::Float:
        return Value(reader.ReadFloat());
    case PropertyType::Currency:
        return Value(reader.ReadCurrency());
    case PropertyType::DateTime:
    case PropertyType::Date:
    case PropertyType::Time:
    case PropertyType::NullableDateTime:
        return Value(reader.ReadDate());
    case PropertyType::Text:
    case PropertyType::NullableText:
        return Value(reader.ReadText());
    case PropertyType::Variant:
        return Value(reader.ReadText());
    case PropertyType::Blob: {
        const std::string bytes = reader.ReadBinary();
        return Value(Bytes(bytes.begin(), bytes.end()));
    }
    default:
        throw EVortanBinFileException("Type de propriété non lisible");
    }
}

void ReadStrings(ComponentReader& reader, const PropertyDescriptor& property, Persistent& object)
{
    // The lines are gathered aside and handed over only once the end of the list has been read, so
    // a failure on the way leaves the object's old lines in place.
    StringList lines;
    reader.ReadListBegin();
    while (!reader.EndOfList()) {
        lines.push_back(reader.ReadText());
    }
    reader.ReadListEnd();
    property.SetStrings(object, std::move(lines));
}

void ReadCollection(ComponentReader& reader, const PropertyDescriptor& property, Persistent& object,
                    int depth)
{
    if (reader.ReadValueType() != TValueType::vaCollection) {
        throw EVortanBinFileException("Collection attendue");
    }
    // The stored items replace the present ones instead of being added to them. A failure further
    // on does not bring the old items back.
    property.ClearItems(object);
    while (!reader.EndOfList()) {
        if (reader.NextValue() == TValueType::vaInt8 || reader.NextValue() == TValueType::vaInt16 ||
            reader.NextValue() == TValueType::vaInt32) {
            reader.ReadInteger(); // the item's index, which the order already gives
        }
        // The item joins the collection before its properties are read, so a failing property
        // leaves it there, partly filled.
        Persistent& item = property.AddItem(object);
        reader.ReadListBegin();
        while (!reader.EndOfList()) {
            ReadPropertyAt(reader, item, depth + 1);
        }
        reader.ReadListEnd();
    }
    reader.ReadListEnd();
}

// Resolves "A.B.C" through sub-objects, then reads the value into the last property.
void ReadNamedProperty(ComponentReader& reader, Persistent& object, std::string_view path, int depth)
{
    // For "A.B.C" the head is "A" and the rest "B.C". Without a dot, substr takes the whole path
    // as the head.
    const std::size_t dot = path.find('.');
    const std::string_view head = path.substr(0, dot);
    const PropertyDescriptor* property = object.ClassType().FindProperty(head);
    if (!property) {
        throw EVortanBinFileException("Propriété inexistante : " + std::string(head));
    }
    if (dot == std::string_view::npos) {
        if (property->Type() == PropertyType::Collection) {
            ReadCollection(reader, *property, object, depth);
        } else if (!property->IsValueType() || !property->IsWritable()) {
            throw EVortanBinFileException("Propriété non modifiable : " + std::string(head));
        } else {
            property->SetValue(object, ReadValue(reader, *property));
        }
        return;
    }
    const std::string_view rest = path.substr(dot + 1);
    // "Strings" is the suffix WriteProperty adds to a string list, not a property of a sub-object,
    // so it must be caught before the lookup of sub-objects.
    if (property->Type() == PropertyType::StringList && SameText(rest, "Strings")) {
        return ReadStrings(reader, *property, object);
    }
    Persistent* sub = property->Type() == PropertyType::Object ? property->GetObject(object) : nullptr;
    if (!sub) {
        throw EVortanBinFileException("Propriété inexistante : " + std::string(path));
    }
    // The depth goes on counting through sub-objects, so a collection found below them starts from
    // the deeper level.
    ReadNamedProperty(reader, *sub, rest, depth + 1);
}

void ReadPropertyAt(ComponentReader& reader, Persistent& object, int depth)
{
    if (depth > kMaxNesting) {
        throw EVortanBinFileException("Objets imbriqués trop profondément");
    }
    // Read outside the try block, because the message built below needs the name.
    const std::string name = reader.ReadPropertyName();
    try {
        ReadNamedProperty(reader, object, name, depth);
    } catch (const Error& error) {
        // Each collection level adds its own class and property in front, so an error deep inside
        // reads as a path from the outermost object.
        throw EVortanBinFileException("Impossible de lire la propriété " + object.ClassName() + "." + name +
                                      " : " + error.what());
    }
}

} // namespace

void WriteProperties(ComponentWriter& writer, const Persistent& object)
{
    WritePropertiesWithPrefix(writer, object, {}, 0);
}

void ReadProperty(ComponentReader& reader, Persistent& object)
{
    ReadPropertyAt(reader, object, 0);
}

} // namespace ardela::foundation
