/*
 * Starts the provider at its root, calling the base class's SetCurrentDir explicitly, and judges a
 * path absolute by its first character.
 */
#include "data/files/db_file_provider.h"

namespace ardela::data {

TDBFileProvider::TDBFileProvider(TQDConnectionCustom& AConnection, const std::string& ATableName)
    : TFileProvider("/", ""), FQDConnection(&AConnection), FTableName(ATableName)
{
    TFileProvider::SetCurrentDir("/");
}

bool TDBFileProvider::isAbsolutePath(const std::string& path)
{
    return IsPathDelimiter(path, 0);
}

} // namespace ardela::data
