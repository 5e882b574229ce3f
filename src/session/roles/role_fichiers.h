#pragma once

#include "foundation/work/progress.h"

#include <memory>
#include <string>
#include <vector>

namespace ardela::foundation {
class TBloqueFile;
} // namespace ardela::foundation

namespace ardela::data {
class TQDFileProvider;
class TSauvegardeSQL;
} // namespace ardela::data

namespace ardela::session {

class TInfoConfig;

// The files and settings of an open base: its configuration, the sectioned documents of its
// file store, the user's own store and the folders the user last chose. `TBase` implements it.
class IBaseFichiers {
public:
    virtual ~IBaseFichiers() = default;

    // The per-base configuration of the user and the fiscal year of the working context.
    virtual TInfoConfig& InfoConfig() = 0;
    // The file of the base's file store as a sectioned document, read once and kept; with
    // isUserFile, the user's own copy is laid over it.
    virtual foundation::TBloqueFile& Bloquefile(const std::string& FileName, bool isUserFile) = 0;
    foundation::TBloqueFile& UserBloqueFile(const std::string& FileName)
    {
        return Bloquefile(FileName, true);
    }
    // Drops a cached document: the next request reads the file again.
    virtual void LibereBloquefile(const foundation::TBloqueFile& Document) = 0;
    // The user's own file store, made on first use.
    virtual data::TQDFileProvider& UserFile() = 0;
    // The lines of a file of the base's file store; false, and the list empty, when it is missing.
    virtual bool LoadFromFile(std::vector<std::string>& StringList, const std::string& Fichier) = 0;
    // The folders the user last chose on this computer; the desktop when none is stored.
    virtual std::string CheminExportDefault() = 0;
    virtual void SetCheminExportDefault(const std::string& value) = 0;
    virtual std::string CheminImportDefault() = 0;
    virtual void SetCheminImportDefault(const std::string& value) = 0;
    virtual std::string CheminRequeteSQLDefault() = 0;
    virtual void SetCheminRequeteSQLDefault(const std::string& value) = 0;
    // A backup of the base into that archive file, with the six header values, not asking for
    // a password. It works on the base's connection: the base outlives it.
    virtual std::unique_ptr<data::TSauvegardeSQL>
    CreateSauvegardeObj(const std::string& Fichier, const std::string& VPassword, const std::string& NomBase,
                        foundation::TProgressEvent ProgressEvent) = 0;
};

} // namespace ardela::session
