/*
 * Encodes single values as a tag byte plus payload and decodes them again. The writer picks the
 * tag and appends to a string owned by its caller; the reader moves one position forward through a
 * byte view, and payloads pass through ReadBytes, where the bounds are checked. A typed read takes
 * or peeks at the tag, reads what that tag calls for, and throws on a tag it cannot use. Reads
 * have to follow the order in which the values were written.
 */
#include "component_stream.h"

#include "foundation/core/extended_float.h"
#include "foundation/text/text_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

namespace ardela::foundation {
namespace {

// Decides whether vaString and vaLString may be used: they are read back as Windows-1252, which
// agrees with UTF-8 only below 0x80. Without the cast, such bytes would be negative where char is
// signed and pass the test.
bool IsAscii(std::string_view text)
{
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

const char* ValueTypeName(TValueType type)
{
    // Indexed by tag number, so the order has to follow TValueType. A byte from a stream may
    // exceed vaDouble, hence the range test below.
    static constexpr const char* kNames[] = {
        "vaNull",    "vaList",  "vaInt8",       "vaInt16",  "vaInt32",    "vaExtended",
        "vaString",  "vaIdent", "vaFalse",      "vaTrue",   "vaBinary",   "vaSet",
        "vaLString", "vaNil",   "vaCollection", "vaSingle", "vaCurrency", "vaDate",
        "vaWString", "vaInt64", "vaUTF8String", "vaDouble"};
    return type <= TValueType::vaDouble ? kNames[static_cast<std::size_t>(type)] : "inconnu";
}

} // namespace

void ComponentWriter::WriteLittleEndian(std::uint64_t value, int size)
{
    // Low byte first: 0x1234 with size 2 gives 34 12. Higher bits are dropped, so the caller has
    // to choose a size that holds the value.
    for (int i = 0; i < size; ++i) {
        out_.push_back(static_cast<char>(value >> (8 * i)));
    }
}

void ComponentWriter::WriteInteger(std::int64_t value)
{
    // The first range that fits wins: 200 is over 127, so it becomes vaInt16 with the bytes C8 00.
    // Negative numbers keep their low bytes, -2 being FE, and ReadInteger restores the sign.
    if (std::in_range<std::int8_t>(value)) {
        WriteValueType(TValueType::vaInt8);
        WriteLittleEndian(static_cast<std::uint64_t>(value), 1);
    } else if (std::in_range<std::int16_t>(value)) {
        WriteValueType(TValueType::vaInt16);
        WriteLittleEndian(static_cast<std::uint64_t>(value), 2);
    } else if (std::in_range<std::int32_t>(value)) {
        WriteValueType(TValueType::vaInt32);
        WriteLittleEndian(static_cast<std::uint64_t>(value), 4);
    } else {
        WriteValueType(TValueType::vaInt64);
        WriteLittleEndian(static_cast<std::uint64_t>(value), 8);
    }
}

void ComponentWriter::WriteShortString(std::string_view text)
{
    // The length goes into one byte, where 256 would wrap to 0 and read back as an empty text.
    if (text.size() > 255) {
        throw EVortanBinFileException("Identificateur trop long : " + std::string(text.substr(0, 64)));
    }
    out_.push_back(static_cast<char>(text.size()));
    out_.append(text);
}

void ComponentWriter::WriteText(std::string_view utf8)
{
    if (IsAscii(utf8)) {
        if (utf8.size() <= 255) {
            WriteValueType(TValueType::vaString);
            WriteShortString(utf8);
        } else {
            WriteValueType(TValueType::vaLString);
            WriteLittleEndian(utf8.size(), 4);
            out_.append(utf8);
        }
        return;
    }
    // The two encoded sizes decide, and a tie goes to vaWString: "été" takes 5 bytes in UTF-8
    // against 6 and stays UTF-8, while "é" takes 2 in both and is stored as UTF-16. The vaWString
    // length counts 16-bit units, not bytes.
    const std::string utf16 = Utf8ToUtf16LE(utf8);
    if (utf8.size() < utf16.size()) {
        WriteValueType(TValueType::vaUTF8String);
        WriteLittleEndian(utf8.size(), 4);
        out_.append(utf8);
    } else {
        WriteValueType(TValueType::vaWString);
        WriteLittleEndian(utf16.size() / 2, 4);
        out_.append(utf16);
    }
}

void ComponentWriter::WriteIdent(std::string_view name)
{
    WriteValueType(TValueType::vaIdent);
    WriteShortString(name);
}

void ComponentWriter::WriteExtended(double value)
{
    WriteValueType(TValueType::vaExtended);
    const ExtendedBytes bytes = DoubleToExtended(value);
    out_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void ComponentWriter::WriteCurrency(Money value)
{
    WriteValueType(TValueType::vaCurrency);
    WriteLittleEndian(static_cast<std::uint64_t>(value.Raw()), 8);
}

void ComponentWriter::WriteDate(TDateTime value)
{
    WriteValueType(TValueType::vaDate);
    WriteLittleEndian(std::bit_cast<std::uint64_t>(value.Value()), 8);
}

void ComponentWriter::WriteBinary(std::string_view bytes)
{
    // ReadLength takes the length as a signed 32-bit number, so a larger block could not be read
    // back.
    if (bytes.size() > std::numeric_limits<std::int32_t>::max()) {
        throw EVortanBinFileException("Données binaires trop longues");
    }
    WriteValueType(TValueType::vaBinary);
    WriteLittleEndian(bytes.size(), 4);
    out_.append(bytes);
}

// The set has no count; an empty short string closes it. Members have to be non-empty, since
// ReadSet would stop at an empty one and leave the rest to be taken for the next value.
void ComponentWriter::WriteSet(const std::vector<std::string>& members)
{
    WriteValueType(TValueType::vaSet);
    for (const std::string& member : members) {
        WriteShortString(member);
    }
    WriteShortString({});
}

void ComponentWriter::WritePropertyName(std::string_view name)
{
    WriteShortString(name);
}

// Peeks without moving and accepts any byte; an unknown tag is rejected only by the method that
// has to use it.
TValueType ComponentReader::NextValue() const
{
    if (AtEnd()) {
        throw EVortanBinFileException("Fin de flux inattendue");
    }
    return static_cast<TValueType>(static_cast<std::uint8_t>(data_[position_]));
}

TValueType ComponentReader::ReadValueType()
{
    const TValueType type = NextValue();
    ++position_;
    return type;
}

void ComponentReader::WrongValue(TValueType found) const
{
    throw EVortanBinFileException(std::string("Valeur de propriété incorrecte : ") + ValueTypeName(found));
}

void ComponentReader::Expect(TValueType type)
{
    const TValueType found = ReadValueType();
    if (found != type) {
        WrongValue(found);
    }
}

std::string_view ComponentReader::ReadBytes(std::size_t count)
{
    // Comparing with what is left avoids the sum position_ + count, which could overflow. The
    // returned view points into the caller's data and is valid only as long as that data.
    if (count > Remaining()) {
        throw EVortanBinFileException("Fin de flux inattendue");
    }
    const std::string_view bytes = data_.substr(position_, count);
    position_ += count;
    return bytes;
}

std::uint64_t ComponentReader::ReadLittleEndian(int size)
{
    const std::string_view bytes = ReadBytes(static_cast<std::size_t>(size));
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)]);
    }
    return value;
}

std::size_t ComponentReader::ReadLength()
{
    // Read as signed, so FF FF FF FF is -1 and is refused. The four length bytes are already
    // consumed, so the limit is what follows them.
    const auto length = static_cast<std::int32_t>(ReadLittleEndian(4));
    if (length < 0 || static_cast<std::size_t>(length) > Remaining()) {
        throw EVortanBinFileException("Longueur incorrecte dans le flux : " + std::to_string(length));
    }
    return static_cast<std::size_t>(length);
}

std::string ComponentReader::ReadShortString()
{
    const auto length = static_cast<std::size_t>(ReadLittleEndian(1));
    return std::string(ReadBytes(length));
}

void ComponentReader::ReadSignature()
{
    if (Remaining() < kStreamSignature.size() || ReadBytes(kStreamSignature.size()) != kStreamSignature) {
        throw EVortanBinFileException("Format de flux incorrect");
    }
}

std::int64_t ComponentReader::ReadInteger()
{
    const TValueType type = ReadValueType();
    switch (type) {
    case TValueType::vaInt8:
        // Casting to the signed type of the same width brings the sign back: FE is 254 as read and
        // -2 after the cast.
        return static_cast<std::int8_t>(ReadLittleEndian(1));
    case TValueType::vaInt16:
        return static_cast<std::int16_t>(ReadLittleEndian(2));
    case TValueType::vaInt32:
        return static_cast<std::int32_t>(ReadLittleEndian(4));
    case TValueType::vaInt64:
        return static_cast<std::int64_t>(ReadLittleEndian(8));
    default:
        WrongValue(type);
    }
}

bool ComponentReader::ReadBoolean()
{
    const TValueType type = ReadValueType();
    if (type != TValueType::vaTrue && type != TValueType::vaFalse) {
        WrongValue(type);
    }
    return type == TValueType::vaTrue;
}

std::string ComponentReader::ReadText()
{
    const TValueType type = ReadValueType();
    switch (type) {
    case TValueType::vaString:
        return Windows1252ToUtf8(ReadShortString());
    case TValueType::vaLString:
        return Windows1252ToUtf8(ReadBytes(ReadLength()));
    case TValueType::vaUTF8String: {
        std::string text(ReadBytes(ReadLength()));
        if (!IsValidUtf8(text)) {
            throw EVortanBinFileException("Texte UTF-8 incorrect dans le flux");
        }
        return text;
    }
    case TValueType::vaWString: {
        const auto count = static_cast<std::int32_t>(ReadLittleEndian(4));
        // Halving what is left avoids doubling an unchecked count: with 7 bytes left, 3 units pass
        // and 4 are refused.
        if (count < 0 || static_cast<std::size_t>(count) > Remaining() / 2) {
            throw EVortanBinFileException("Longueur incorrecte dans le flux : " + std::to_string(count));
        }
        return Utf16LEToUtf8(ReadBytes(static_cast<std::size_t>(count) * 2));
    }
    default:
        WrongValue(type);
    }
}

// Some constants have a tag of their own with no name behind it, so the name is supplied here;
// what WriteBoolean wrote reads as "True" or "False".
std::string ComponentReader::ReadIdent()
{
    const TValueType type = ReadValueType();
    switch (type) {
    case TValueType::vaIdent:
        return ReadShortString();
    case TValueType::vaFalse:
        return "False";
    case TValueType::vaTrue:
        return "True";
    case TValueType::vaNil:
        return "nil";
    case TValueType::vaNull:
        return "Null";
    default:
        WrongValue(type);
    }
}

double ComponentReader::ReadFloat()
{
    // Only peeked at, since the default branch hands over to ReadInteger, which consumes the tag
    // itself. Each float case therefore has to consume its own tag.
    switch (NextValue()) {
    case TValueType::vaExtended: {
        ReadValueType();
        ExtendedBytes bytes{};
        std::memcpy(bytes.data(), ReadBytes(bytes.size()).data(), bytes.size());
        return ExtendedToDouble(bytes);
    }
    case TValueType::vaDouble:
        ReadValueType();
        return std::bit_cast<double>(ReadLittleEndian(8));
    case TValueType::vaSingle:
        ReadValueType();
        return std::bit_cast<float>(static_cast<std::uint32_t>(ReadLittleEndian(4)));
    default:
        return static_cast<double>(ReadInteger());
    }
}

Money ComponentReader::ReadCurrency()
{
    if (NextValue() != TValueType::vaCurrency) {
        return Money::FromUnits(ReadInteger());
    }
    ReadValueType();
    return Money::FromRaw(static_cast<std::int64_t>(ReadLittleEndian(8)));
}

TDateTime ComponentReader::ReadDate()
{
    // Any other tag is left in place for ReadFloat, which in turn leaves non-float tags to
    // ReadInteger; a tag that suits none of them fails there.
    if (NextValue() != TValueType::vaDate) {
        return TDateTime(ReadFloat());
    }
    ReadValueType();
    return TDateTime(std::bit_cast<double>(ReadLittleEndian(8)));
}

std::string ComponentReader::ReadBinary()
{
    Expect(TValueType::vaBinary);
    return std::string(ReadBytes(ReadLength()));
}

std::vector<std::string> ComponentReader::ReadSet()
{
    Expect(TValueType::vaSet);
    std::vector<std::string> members;
    for (std::string member = ReadShortString(); !member.empty(); member = ReadShortString()) {
        members.push_back(std::move(member));
    }
    return members;
}

std::string ComponentReader::ReadPropertyName()
{
    std::string name = ReadShortString();
    // An empty name is a single zero byte, the same as the vaNull that closes a list. Callers have
    // to test EndOfList before asking for a name, or the end of the list fails here.
    if (name.empty()) {
        throw EVortanBinFileException("Nom de propriété vide dans le flux");
    }
    return name;
}

} // namespace ardela::foundation
