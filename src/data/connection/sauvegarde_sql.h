#pragma once

// The backup of one base: every table and view dumped as an SQL script, the scripts stored in
// a backup archive marked as an SQL backup, and run back in one transaction on restore.
#include "foundation/serialisation/vortan_sauvegarde.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ardela::data {

class TQDConnectionCustom;

class TSauvegardeSQL : public foundation::TVortanSauvegarde {
public:
    TSauvegardeSQL();
    ~TSauvegardeSQL() override;

    // The connection dumped or restored into; the caller connects it and keeps it alive.
    void SetConnection(TQDConnectionCustom* value) { FConnection = value; }
    TQDConnectionCustom* Connection() const { return FConnection; }
    // The scripts' folder while a backup or a restore runs; empty otherwise.
    const std::string& TempDir() const { return FTempDir; }
    // Called after the dump, before the scripts are stored: it may change Liste().
    std::function<void(TSauvegardeSQL&)> BeforeCompress;

    void SetOnAvancementGlobal(foundation::TProgressEvent handler) override;
    const foundation::TProgressEvent& OnAvancementGlobal() const override { return FOnAvancementSQL; }

    bool Sauvegarde(bool aWriteGeneriqueBF) override;
    // Extracts the scripts and runs them; with Info, a failing script is listed there and the
    // others still run, to list every fault. The base is replaced only when every script ran
    // (true); a partial restore is never kept.
    bool Restaure(int Version, std::vector<std::string>* Info) override;
    // A valid archive marked as an SQL backup.
    bool isValideFile() override;
    bool RestoreFromSQL(std::vector<std::string>* Info);

    // The base's name and backup version of a valid SQL backup.
    static bool InfoSauvegardeSQL(const std::string& FileName, std::string& NomBase, int& Version);
    // A new document with the archive's header (also of an invalid one when asked); the
    // answer tells whether the file is a valid SQL backup.
    static bool EnteteSauvegardeSQL(const std::string& FileName,
                                    std::unique_ptr<foundation::TBloqueFile>& Header, bool EvenWhenInvalid);

protected:
    void InformationEntete() override;

private:
    // Runs the work inside a fresh scripts' folder that goes afterwards, even on error.
    bool DansDossierTemporaire(const std::function<bool()>& travail);

    TQDConnectionCustom* FConnection = nullptr;
    std::string FTempDir;
    std::unique_ptr<foundation::TProgress> FProgressSQL;
    foundation::TProgressEvent FOnAvancementSQL;
};

} // namespace ardela::data
