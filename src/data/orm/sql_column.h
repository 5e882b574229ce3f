#pragma once

#include "data/sql/sql_value.h"
#include "foundation/descriptors/descriptor.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace ardela::data {

// How the ORM stores a property of each type: its SQL type, its SQL value and its JSON member.
// Booleans are 0/1, enumerations ordinals, sets bit masks, IDs integers, dates ISO 8601 text,
// amounts floating numbers of four decimals, JSON documents text.
class TSQLColumn {
public:
    explicit TSQLColumn(const foundation::PropertyDescriptor& property);

    const foundation::PropertyDescriptor& Property() const { return *property_; }
    const std::string& Name() const { return property_->Name(); }
    foundation::PropertyType Type() const { return property_->Type(); }
    bool IsBlob() const { return Type() == foundation::PropertyType::Blob; }
    bool IsReference() const;
    bool IsNullable() const;
    // The declaration of the column in CREATE TABLE and ALTER TABLE.
    std::string SQLDeclaration() const;

    SqlValue ToSql(const foundation::Persistent& record) const;
    void FromSql(foundation::Persistent& record, const SqlValue& value) const;

    nlohmann::ordered_json ToJson(const foundation::Persistent& record) const;
    void FromJson(foundation::Persistent& record, const nlohmann::ordered_json& member) const;
    // Whether the record holds the column's default value (0, empty, false, null).
    bool HoldsDefault(const foundation::Persistent& record) const;

private:
    const foundation::PropertyDescriptor* property_;
};

// Bytes of a blob between the variant and SQLite.
foundation::Bytes ToBytes(std::string_view bytes);
std::string FromBytes(const foundation::Bytes& bytes);
// The bytes a value holds; none for any other kind.
const foundation::Bytes& BytesOf(const foundation::Value& value);

// A value of any kind as SQLite binds it (where-clause values, parameters).
SqlValue SqlFromValue(const foundation::Value& value);
// A value read from SQLite as the variant.
foundation::Value ValueFromSql(const SqlValue& value);

} // namespace ardela::data
