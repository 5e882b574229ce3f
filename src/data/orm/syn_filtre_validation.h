#pragma once

#include "data/orm/sql_record.h"

#include <memory>
#include <string>
#include <vector>

namespace ardela::data {

// A filter rewrites a column's value before a write; a validator checks it.
class TSynFilterOrValidate {
public:
    virtual ~TSynFilterOrValidate() = default;
};

class TSynFilter : public TSynFilterOrValidate {
public:
    virtual void Process(std::size_t fieldIndex, std::string& value) const = 0;
};

class TSynValidate : public TSynFilterOrValidate {
public:
    // False with the reason in `errorMsg` when the value is refused.
    virtual bool Process(std::size_t fieldIndex, const std::string& value, std::string& errorMsg) const = 0;
};

// An e-mail address: the whole text must pass foundation::IsEmailAddress.
class TSynValidateEmail : public TSynValidate {
public:
    bool Process(std::size_t fieldIndex, const std::string& value, std::string& errorMsg) const override;
};

// An e-mail address or nothing.
class TSynValidateIsValidOrVideEmail : public TSynValidateEmail {
public:
    bool Process(std::size_t fieldIndex, const std::string& value, std::string& errorMsg) const override;
};

// Drops every blank of an address typed with blanks.
class TSynFilterEmail : public TSynFilter {
public:
    void Process(std::size_t fieldIndex, std::string& value) const override;
};

// Drops the leading and trailing blanks and control characters.
class TSynFilterTrim : public TSynFilter {
public:
    void Process(std::size_t fieldIndex, std::string& value) const override;
};

// A value must be given: refused with "Le champ <name> est obligatoire" when its text is empty.
class TSynValidateNonVoid : public TSynValidate {
public:
    explicit TSynValidateNonVoid(std::string fieldName) : fieldName_(std::move(fieldName)) {}
    bool Process(std::size_t fieldIndex, const std::string& value, std::string& errorMsg) const override;

private:
    std::string fieldName_;
};

// The filters and validators attached to the columns of the table classes.
class TSynFilterRegistry {
public:
    static void Add(const ClassDescriptor& table, const std::string& field,
                    std::shared_ptr<const TSynFilterOrValidate> filterOrValidate);
    struct Entry {
        std::string field;
        std::shared_ptr<const TSynFilterOrValidate> item;
    };
    // Those of the class and of its ancestors, ancestors first. Runs the data
    // layer's registration first (RegisterDataLayer), so that its tables' own are never missed.
    static std::vector<Entry> Of(const ClassDescriptor& table);
    // A trimming filter and a not-empty check on each of the columns.
    static void AddTrimNonVoid(const ClassDescriptor& table, const std::vector<std::string>& fields);
};

} // namespace ardela::data
