#pragma once

// The server's directory of its clients, held by the back-office base: kinds of structure,
// structures with their addresses, the member bases hosted for them, the back-office user
// accounts and the groups of users with their members; with them the row of the technical event
// journal, which names them, and the sector table of a member base, which has the same address
// columns.

#include "data/model/sql_utilisateur_base.h"
#include "data/orm/record_ardela.h"
#include "data/signatures/sql_signed_record.h"
#include "foundation/core/enum_info.h"
#include "foundation/core/money.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::data {

// Where a kind of structure comes from in the federation's own directory.
enum class TypeStructureNav {
    NonKELVRA,
    TypeNavRegion,
    TypeNavConsistoire,
    TypenavEnsemble,
    TypenavSecteur,
    TypenavParoisse,
    TypenavNational
};
ARDELA_ENUM_INFO(TypeStructureNav, "NonKELVRA", "TypeNavRegion", "TypeNavConsistoire", "TypenavEnsemble",
                 "TypenavSecteur", "TypenavParoisse", "TypenavNational")

class TSQLAdresse;
class TSQLStructure;

class TSQLTypestructure : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLTypestructure, TSQLRecord)

public:
    std::string Nom;
    TypeStructureNav OrigineNav = TypeStructureNav::NonKELVRA;

    // The ID of the kind of that name, added with that origin when there is none.
    static TID Add(TSQLRest& RestModel, const std::string& vNom, TypeStructureNav vOrigineNav);
};

class TSQLAdresse : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLAdresse, TSQLArDeLaRecord)

public:
    std::string SUID;
    std::string Pays;
    std::string CP;
    std::string Ville; // upper-cased by the filter step
    std::string add1;
    std::string add2;
    std::string add3;
    std::string LieuDit;
    std::string IndicatifTel;
    std::string Tel;
    std::string TelPortable;
    double Latitude = 0;
    double Longitude = 0;
    double ScoreAdresse = 0;
};

class TSQLStructure : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLStructure, TSQLArDeLaRecord)

public:
    std::string SUID; // drawn on the first write when empty
    foundation::RecordId<TSQLTypestructure> IDTypeStructure;
    foundation::RecordId<TSQLStructure> IDRegroupement; // the grouping it belongs to
    foundation::RecordId<TSQLAdresse> IDAdresse;
    std::string Nom;
    std::string Email;
    std::string EmailCorrespondant;
    std::string EmailInfogerance;
    std::string EmailFacturation;
    std::string NumInterne;
    std::string NumCompteTiers;
    bool Archive = false;
    std::string AdresseSite;
    bool HebergeurArdela = false; // hosted by the maker
    bool MembreQuimbel = false;
    std::string Memo;
    bool HasAccessToArchivage = false;
    foundation::Money TarifDeplacement;
    foundation::Money TarifForfaitaire;
    foundation::Money TarifHoraire;
    foundation::Money TarifHoraireHF;
    std::int32_t DureeForfait = 0;
    std::string CheminDossierClient;

    void ComputeFieldsBeforeWrite(TSQLRest& rest) override;
};

class TSQLGroupe : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLGroupe, TSQLArDeLaRecord)

public:
    std::string SUID;
    foundation::RecordId<TSQLStructure> IDStructure;
    std::string Nom;
    std::int32_t TypeGroupe = 0;
    bool Archive = false;
    std::string IdNavKelvra; // the group's key in the federation's directory

    // The group found by its directory key (or, without one, by structure and type), else a
    // new one; `mess` says what was added, or why it could not be (the ID is then 0).
    static TID AddUpdateIfNew(TSQLRest& RestModel, const std::string& vNom, TID vIdStructure,
                              std::int32_t vTypeGroupe, std::string& mess, const std::string& vidNavKelvra);
};

class TSQLBase : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLBase, TSQLArDeLaRecord)

public:
    std::string SUID;
    foundation::RecordId<TSQLStructure> IDStructure;
    std::string Titre;
    std::string DBName; // the root of the base's REST address and the name of its file
    foundation::TDateTime DebutExercice;
    foundation::TDateTime FinExercice;
    std::int32_t PremierExercice = 0;
    std::int32_t DernierExercice = 0;
    bool Locked = false;
    std::string MsgLocked;
    bool Archive = false;
    std::int32_t TypeBase = 0;
    std::string Version;
    std::int32_t NbConnecte = 0;
    bool IsMontee = false; // mounted on the server
    bool TraitementInterneEnCours = false;
    std::string NumInterne;
    bool AccessAssistLecture = false; // the support team may read the base
    bool AccessAssistEcriture = false;

    // 0 for an empty SUID or one that no base has.
    static TID RetreiveID(TSQLRest& SQLRest, const std::string& SUID);
    // Empty for ID 0.
    static std::string RetreiveTitreFromID(TSQLRest& SQLRest, TID aID);

    // The where-clause that selects the bases of these IDs, values inline ("ID IN (:(3):,:(7):)"),
    // and its reading: the IDs of a clause of exactly that form, none for any other text, so
    // that a clause received from outside is read as data and never run as SQL.
    static std::string WhereOfBaseIds(const std::vector<TID>& ids);
    static std::optional<std::vector<TID>> BaseIdsOfWhere(const std::string& where);
};

// The back-office user accounts; the ORM's login checks them.
class TSQLUtilisateur : public TSQLAuthUser {
    ARDELA_PERSISTENT(TSQLUtilisateur, TSQLAuthUser)

public:
    std::string SUID; // drawn on the first write when empty, unique in the table
    foundation::RecordId<TSQLAdresse> IDAdresse;
    bool IsActive = false;
    std::string Civilite;
    std::string Nom;
    std::string Prenom;
    std::string Email;
    std::string Profession;
    foundation::TDateTime DateDerniereConnexion;
    bool IsConnecte = false;
    std::int32_t NombreTentativeConnexion = 0;
    foundation::TDateTime DateDerniereModif;
    bool Archive = false;
    std::string Memo;
    bool DoNotContact = false;
    std::int32_t NumIntervenantCompta = 0;
    TID LastLogMajArDeLaVu = 0; // the last update-log entry the user has seen
    std::string IdNavKelvra;
    foundation::TDateTime DateDernierChangementMdp;
    std::string DoubleAthentificationTEMP; // second-factor data
    std::string DoubleAthentification;
    std::int32_t NbDoubleAuthentification = 0;
    std::string ParametreInterfaceWeb;
    std::string CookiesID;

    void ComputeFieldsBeforeWrite(TSQLRest& rest) override;

    // An active account whose logon is its e-mail address, its password just chosen.
    static TSQLUtilisateur Actif(const std::string& logon, foundation::TDateTime maintenant);
};

class TSQLUtilisateur_groupe : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLUtilisateur_groupe, TSQLArDeLaRecord)

public:
    foundation::CascadeId<TSQLUtilisateur> IDUtilisateur;
    foundation::CascadeId<TSQLGroupe> IDGroupe;
    bool IsAdminGroupe = false;

    // The membership row, added (not group admin) when there is none, with `mess` saying so.
    static TID AddUpdateIfNew(TSQLRest& RestModel, TID vIdUtilisateur, TID vIdGroupe, std::string& mess);
};

// The sectors of a member base; sector 1 is the whole organisation.
class TSQLSecteur : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLSecteur, TSQLArDeLaRecord)

public:
    std::string Nom;
    std::string Mnemonique;
    foundation::TRecordVersion version;
    std::string Pays;
    std::string CP;
    std::string Ville;
    std::string add1;
    std::string add2;
    std::string add3;
    std::string LieuDit;
    std::string IndicatifTel;
    std::string Tel;
    std::string TelPortable;
    std::string Courriel;
    std::string ArticleNomStructureCourant;
    std::string NomStructureCourant;
    std::string ArticleNomStructureOfficiel;
    std::string NomStructureOfficiel;
    std::string NomFichierLogo;
    std::string Siren;
    std::string RCS;
    std::string NumTVA;
    std::string ICS; // the SEPA creditor identifier

    // What the creation of a member base's sector table adds: a unique index on `Nom` and,
    // in an empty table, sector 1 "Tous les secteurs".
    static void InitializeTable(TSQLRest& rest);
    static std::string GetNom(TSQLRest& Serveur, TID Id);

    std::string AdresseSeul() const;
    std::string CodePostalVille() const;
    std::string AdresseLigne() const;
};

// The technical event journal: one signed row per event, chained.
class TSQLJET : public TSQLSignedRecord {
    ARDELA_PERSISTENT(TSQLJET, TSQLSignedRecord)

public:
    std::int32_t EVT_NUM = 0;
    std::string EVT_LIB;
    std::string OPE_NID; // SUID of the operator; empty when unknown
    std::string GDH;     // "yyyymmddhhmmss", set when the row is written
    std::string INF;     // the event's information block, a JSON object
    std::string Filtrage;
    std::string EVT_NUMdetail; // one letter that refines EVT_NUM
};

// The address check of the structures and users: their `IDAdresse` must name a row of the
// address table. It needs the connection, which the filter-and-validate step has not.
class TSynValidateIsValidAdresse {
public:
    static bool Process(TSQLRest& rest, const std::string& value, std::string& errorMsg);
};

// The directory's writing rules: the filters and validators of its columns.
void RegisterDirectoryRecords();

} // namespace ardela::data
