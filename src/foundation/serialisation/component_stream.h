#pragma once

#include "foundation/core/date_time.h"
#include "foundation/core/money.h"
#include "foundation/errors/error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ardela::foundation {

// Every failure of the bin-file container and of the component streams: wrong magic, a truncated
// or hostile block, an unreadable property.
class EVortanBinFileException : public Error {
public:
    using Error::Error;
};

// The one-byte tags of the component-stream encoding.
enum class TValueType : std::uint8_t {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21,
};

// The stream signature that opens a list stream.
inline constexpr std::string_view kStreamSignature = "TPF0";

// Appends tagged values to a byte string. Texts are UTF-8 inside and get the tag of the
// smallest form: vaString/vaLString for ASCII, else vaUTF8String or vaWString.
class ComponentWriter {
public:
    explicit ComponentWriter(std::string& out) : out_(out) {}

    void WriteValueType(TValueType type) { out_.push_back(static_cast<char>(type)); }
    void WriteListBegin() { WriteValueType(TValueType::vaList); }
    void WriteListEnd() { WriteValueType(TValueType::vaNull); }
    void WriteSignature() { out_.append(kStreamSignature); }
    // The smallest of vaInt8, vaInt16, vaInt32, vaInt64 that holds the value.
    void WriteInteger(std::int64_t value);
    void WriteBoolean(bool value) { WriteValueType(value ? TValueType::vaTrue : TValueType::vaFalse); }
    void WriteText(std::string_view utf8);
    void WriteIdent(std::string_view name);
    void WriteExtended(double value);
    void WriteCurrency(Money value);
    void WriteDate(TDateTime value);
    void WriteBinary(std::string_view bytes);
    void WriteSet(const std::vector<std::string>& members);
    // A property name: a length byte and the name (at most 255 bytes).
    void WritePropertyName(std::string_view name);
    void WriteRaw(std::string_view bytes) { out_.append(bytes); }

private:
    void WriteShortString(std::string_view text);
    void WriteLittleEndian(std::uint64_t value, int size);

    std::string& out_;
};

// Reads tagged values from a byte range. Every length is checked against what is left, and
// every wrong tag or short read raises EVortanBinFileException.
class ComponentReader {
public:
    explicit ComponentReader(std::string_view data) : data_(data) {}

    std::size_t Remaining() const { return data_.size() - position_; }
    bool AtEnd() const { return position_ == data_.size(); }
    TValueType NextValue() const;
    TValueType ReadValueType();
    bool EndOfList() const { return NextValue() == TValueType::vaNull; }
    void ReadListBegin() { Expect(TValueType::vaList); }
    void ReadListEnd() { Expect(TValueType::vaNull); }
    void ReadSignature();

    std::int64_t ReadInteger();
    bool ReadBoolean();
    std::string ReadText();
    std::string ReadIdent();
    // vaExtended, vaDouble, vaSingle and the integer tags.
    double ReadFloat();
    // vaCurrency and the integer tags (whole units).
    Money ReadCurrency();
    // vaDate and the float tags.
    TDateTime ReadDate();
    std::string ReadBinary();
    std::vector<std::string> ReadSet();
    std::string ReadPropertyName();
    std::string_view ReadBytes(std::size_t count);

private:
    void Expect(TValueType type);
    std::uint64_t ReadLittleEndian(int size);
    std::size_t ReadLength();
    std::string ReadShortString();
    [[noreturn]] void WrongValue(TValueType found) const;

    std::string_view data_;
    std::size_t position_ = 0;
};

} // namespace ardela::foundation
