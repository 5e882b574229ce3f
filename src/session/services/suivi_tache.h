#pragma once

// The tracking of long tasks: their record and the one local store that keeps them.

#include "data/orm/sql_record.h"
#include "foundation/core/date_time.h"
#include "foundation/core/enum_info.h"
#include "foundation/core/value.h"
#include "foundation/descriptors/property_traits.h"

#include <optional>
#include <string>

namespace ardela::session {

using data::TID;

enum class TypeSuiviTacheStatus : std::uint8_t { Pending, Runnig, Done, Error };
constexpr TypeSuiviTacheStatus LastMember(TypeSuiviTacheStatus)
{
    return TypeSuiviTacheStatus::Error;
}
ARDELA_ENUM_INFO(TypeSuiviTacheStatus, "Pending", "Runnig", "Done", "Error")

// One task of the table `SuiviTache`.
class TSQLSuiviTache : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLSuiviTache, data::TSQLRecord)

public:
    // What a task does (the task kinds of the backups and of the bulk corrections).
    enum class TTypeTraitement : std::uint8_t {
        PDF,
        FEC,
        SAUArdela,
        DUMPArdelaJSON,
        DUMPArdelaSQL,
        DUMPArdelaCSV,
        S3DBBrut,
        ArchiveFiscale,
        TraitementInconnu,
        InitChampPersoFamille,
        InitChampPersoPersonne,
        TrimEmailPersonne,
        PasseNomDsPersonneMajuscule,
        PasseVilleDsPersonneMajuscule,
        PasserClasserSousDsFamilleMajuscule,
        PasserVilleDsFamilleMajuscule,
        ReinitAdressePersonneCoche,
        SupprimePonctuationAdressePersonne,
        EpureNumeroTelPersonne,
        FormatNumeroTelPersonne,
        PasserGoupesChampsPerso,
        AnsiProperCasePrenomDsPersonne,
        trimEmailFamille,
        supprimePonctuationAdresseFamille,
        EpureNumeroTelFamille,
        formatNumeroTelFamille
    };

    TTypeTraitement TypeTraitement = TTypeTraitement::PDF;
    TypeSuiviTacheStatus Status = TypeSuiviTacheStatus::Pending;
    std::int32_t Progress = 0;
    foundation::TSQLRawBlob Data;
    std::string ErrorMessage;
    foundation::TDateTime CreatedAt;
    std::string Intitule;
    std::string NomFichier;
    std::string MimeType;
    std::string SUIDDemandeur;
    std::string SUIDBase;
    std::string Log;
    std::string Categorie;
    bool SousTache = false;
};
constexpr TSQLSuiviTache::TTypeTraitement LastMember(TSQLSuiviTache::TTypeTraitement)
{
    return TSQLSuiviTache::TTypeTraitement::formatNumeroTelFamille;
}
ARDELA_ENUM_INFO(TSQLSuiviTache::TTypeTraitement, "PDF", "FEC", "SAUArdela", "DUMPArdelaJSON",
                 "DUMPArdelaSQL", "DUMPArdelaCSV", "S3DBBrut", "ArchiveFiscale", "TraitementInconnu",
                 "InitChampPersoFamille", "InitChampPersoPersonne", "TrimEmailPersonne",
                 "PasseNomDsPersonneMajuscule", "PasseVilleDsPersonneMajuscule",
                 "PasserClasserSousDsFamilleMajuscule", "PasserVilleDsFamilleMajuscule",
                 "ReinitAdressePersonneCoche", "SupprimePonctuationAdressePersonne", "EpureNumeroTelPersonne",
                 "FormatNumeroTelPersonne", "PasserGoupesChampsPerso", "AnsiProperCasePrenomDsPersonne",
                 "trimEmailFamille", "supprimePonctuationAdresseFamille", "EpureNumeroTelFamille",
                 "formatNumeroTelFamille")

// The file a task produced, as the server hands it out.
struct TaskFile {
    foundation::Bytes Data; // empty when the task has none
    std::string MimeType;
};

// The task store of the process: "SuiviTaches.s3db" in the folder beside the program, opened
// at start-up, each read-modify-write under one process-wide lock. An ID of 0 makes the setters
// do nothing.
class TSuiviTache {
public:
    // Opens (or creates) the store, forgets the tasks older than 192 hours and ends in error
    // those a former run left pending or running. Without a path: the file beside the program.
    static void Ouvre(const std::string& chemin = {});
    static void Ferme();

    static TID init(const std::string& Intitule, const std::string& SUIDDemandeur,
                    const std::string& SUIDBase, bool SousTache, const std::string& Categorie,
                    TSQLSuiviTache::TTypeTraitement TypeTraitement);
    static void setStatus(TID ID, TypeSuiviTacheStatus Status);
    static void setAvancement(TID ID, int Progress);
    static void setErreur(TID ID, const std::string& ErrorMessage);
    static void addLog(TID ID, const std::string& log);
    // The produced file; an empty content raises and leaves the task in error.
    static void setData(TID ID, const foundation::Bytes& DataStream, const std::string& NomFichier,
                        const std::string& MimeType);
    // The same with the whole content of the file `FileName`.
    static void setData(TID ID, const std::string& FileName, const std::string& NomFichier,
                        const std::string& MimeType);
    // Writes the task's file to CheminFichier + the file-name part of its `NomFichier`; false
    // (and the task in error) when it has none.
    static bool DataToFile(TID ID, const std::string& CheminFichier);
    // The task's file and its MIME type, read together; none when the task does not exist.
    static std::optional<TaskFile> FileOf(TID ID);
    static TypeSuiviTacheStatus getStatus(TID ID);
    static std::string getTitre(TID ID);
    // The task as JSON; empty for ID 0 or an unknown task.
    static std::string getSuiviObjet(TID ID);
};

} // namespace ardela::session
