#pragma once

#include "foundation/files/file_provider.h"

#include <string>

namespace ardela::data {

class TQDConnectionCustom;

// A file provider whose files live in a table of a base: paths use "/", there is no drive,
// and a path is absolute when it begins with "/". The storage stays for the concrete kind.
class TDBFileProvider : public foundation::TFileProvider {
public:
    TQDConnectionCustom& Connection() const { return *FQDConnection; }
    const std::string& TableName() const { return FTableName; }
    virtual void SetTableName(const std::string& Value) { FTableName = Value; }

    bool isAbsolutePath(const std::string& path) override;

protected:
    // The connection is not owned and must outlive the provider.
    TDBFileProvider(TQDConnectionCustom& AConnection, const std::string& ATableName);

private:
    TQDConnectionCustom* FQDConnection;
    std::string FTableName;
};

} // namespace ardela::data
