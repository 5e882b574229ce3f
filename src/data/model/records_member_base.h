#pragma once

// The table classes of a member base, in the order of the model. The columns declared here
// are those that the data layer and the base session use; the subsystems that own a table
// complete its class.

#include "data/files/record_fichier_texte.h"
#include "data/model/record_correctif.h"
#include "data/model/record_previsionnel.h"
#include "data/model/records_accounting.h"
#include "data/model/records_config.h"
#include "data/model/records_directory.h"
#include "data/model/records_immobilisations.h"
#include "data/model/sql_droits_secteur.h"
#include "data/model/sql_piste_audit.h"
#include "data/model/sql_table_with_perso.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/orm/record_ardela.h"

namespace ardela::foundation {
// Stored by ordinal; the names serve the descriptors and the sets.
ARDELA_ENUM_INFO(TStatusGeneration, "sgInvalide", "sgObsolete", "sgEnCours", "sgValide", "sgErreur",
                 "sgException")
ARDELA_ENUM_INFO(TTypeGeneration, "tgPointe", "tgNonPointe", "tgTout", "tgANouveaux", "tgCloture")
ARDELA_ENUM_INFO(TPeriodeGeneration, "pgToutExercice", "pgAujourdhui", "pgDates")
ARDELA_ENUM_INFO(TGEOption, "geoDateOp", "geoDateVal")
} // namespace ardela::foundation

namespace ardela::data {

using foundation::CascadeId;
using foundation::Money;
using foundation::RecordId;
using foundation::TDateTime;

// A table class whose columns its owning subsystem declares.
#define ARDELA_TABLE_CLASS(Self, Base)                                                                       \
    class Self : public Base {                                                                               \
        ARDELA_PERSISTENT(Self, Base)                                                                        \
    }

// The ORM's user groups.
class TSQLAuthGroup : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLAuthGroup, TSQLRecord)
    std::string Ident;
    std::int32_t SessionTimeout = 0;
    std::string AccessRights;
};

// The address columns that persons and families share.
class TSQLTableWithPersoAndAdresse : public TSQLTableWithPerso {
    ARDELA_PERSISTENT(TSQLTableWithPersoAndAdresse, TSQLTableWithPerso)
    std::string Adresse1;
    std::string Adresse2;
    std::string Adresse3;
    std::string Lieudit;
    std::string CodeRue;
    std::string Routage;
    std::string CodePostal;
    std::string Ville;
    std::string Pays;
    double Latitude = 0; // degrees; 0 and 0: not geocoded
    double Longitude = 0;
    double ScoreAdresse = 0; // the score of the geocoding
};

// How the persons of a family are receipted.
enum class TTypeStatusGestionCerfa {
    tsgc_Inconnu,
    tsgc_TousPasCerfa,
    tsgc_TousRegroupe,
    tsgc_TousNonRegroupe,
    tsgc_Mixte
};

class TSQLFamille : public TSQLTableWithPersoAndAdresse {
    ARDELA_PERSISTENT(TSQLFamille, TSQLTableWithPersoAndAdresse)

public:
    std::int64_t Numero = 0; // equal to the ID
    bool Archive = false;
    bool Asupprimer = false;
    std::string ClasserSous;
    std::string CompteTiers;
    std::string Email;
    std::string FaxPerso;
    std::string Intitule;
    bool IsEntreprise = false;
    std::string Memo;
    std::string MemoPerso;
    std::string Portable;
    std::string SIREN;
    std::string sousdossiercompta;
    std::string CourrielFacturation;
    std::string TelPerso;
    RecordId<TSQLSecteur> Secteur;
    foundation::TRecordVersion version;
    bool Cerfa2012 = false;
    bool Cerfa2013 = false;
    bool Cerfa2014 = false;
    bool Cerfa2015 = false;
    bool Cerfa2016 = false;
    bool Cerfa2017 = false;
    bool Cerfa2018 = false;
    bool Cerfa2019 = false;
    bool Cerfa2020 = false;
    bool Cerfa2021 = false;
    bool Cerfa2022 = false;
    bool Cerfa2023 = false;
    bool Cerfa2024 = false;
    bool Cerfa2025 = false;
    bool Cerfa2026 = false;
    // a TTypeStatusGestionCerfa ordinal; NULL until first computed
    foundation::TNullableInteger StatusGestionCerfa;
    std::int32_t NombreMembre = 0;

    std::string GetChampNonAnonymisable() const override;
    // The exchange object of the family: {"NomTable":"Famille","Valeur":{...}}.
    std::string GetTzJson();
};

class TSQLPersonne : public TSQLTableWithPersoAndAdresse {
    ARDELA_PERSISTENT(TSQLPersonne, TSQLTableWithPersoAndAdresse)

public:
    std::int64_t Numero = 0; // equal to the ID
    bool AdresseFamille = false;
    bool Archive = false;
    bool Asupprimer = false;
    bool Cerfafamille = false;
    foundation::TNullableInteger Age;
    foundation::TNullableDateTime Datenaissance;
    foundation::TNullableDateTime DateDeces;
    bool DateNaissanceEstimee = false;
    std::string Email;
    RecordId<TSQLFamille> Famille;
    std::string Faxperso;
    std::string Faxprof;
    std::string Infocompte;
    std::string Lienfamille;
    bool Membreac = false;
    std::string Memo;
    std::string Memoperso;
    std::string Nationalite;
    std::string Nom;
    foundation::TNullableInteger Numeromembre; // unique when above 0
    bool Pasparticulier = false;
    bool Pasrecufiscal = false;
    std::string Portable;
    std::string Portableperso;
    std::string Prenom;
    std::string Profession;
    RecordId<TSQLSecteur> Secteur;
    std::int32_t Sexe = 0; // 0 not given, 1 man, 2 woman, -1 from an unknown title
    std::string Telperso;
    std::string Telprof;
    std::string Titre;
    foundation::TRecordVersion version;
    bool Cerfa2012 = false;
    bool Cerfa2013 = false;
    bool Cerfa2014 = false;
    bool Cerfa2015 = false;
    bool Cerfa2016 = false;
    bool Cerfa2017 = false;
    bool Cerfa2018 = false;
    bool Cerfa2019 = false;
    bool Cerfa2020 = false;
    bool Cerfa2021 = false;
    bool Cerfa2022 = false;
    bool Cerfa2023 = false;
    bool Cerfa2024 = false;
    bool Cerfa2025 = false;
    bool Cerfa2026 = false;
    std::string PersoJuridique;
    std::string InfoBanque;

    std::string GetChampNonAnonymisable() const override;
    // The exchange object of the person: {"NomTable":"Personne","Valeur":{...}}.
    std::string GetTzJson();
    // Title, first name and surname, the empty ones left out.
    std::string NomCompletEnLigne() const;
    // The address lines each followed by a blank, " - ", postal code and town, " - " and the
    // country when there is one; trimmed.
    std::string AdresseCompleteEnLigne() const;
};

// The indexes, the required names and the numbers held equal to the IDs of the member tables.
void RegisterMemberBaseRecords();

// A request for whole-base work that the server runs and follows in this row.
class TSQLParametreGeneration : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLParametreGeneration, TSQLArDeLaRecord)

public:
    foundation::TStatusGeneration Status = foundation::TStatusGeneration::sgInvalide;
    std::int32_t Progression = 0;
    std::string MessageComplet;
    std::string ErrorMessage;
    bool ShowMessage = false;
    foundation::TNiveauErreur NiveauErreurGeneration = foundation::TNiveauErreur::neNone;
    CascadeId<TSQLUtilisateurBase> Utilisateur;
    CascadeId<TSQLExercices> Exercice;
    foundation::TPeriodeGeneration Periode = foundation::TPeriodeGeneration::pgToutExercice;
    TDateTime DateDebut;
    TDateTime DateFin;
    TDateTime DateDeGeneration;
    foundation::TTypeGeneration TypeGeneration = foundation::TTypeGeneration::tgTout;
    foundation::TGEOptions geoOptions;
    RecordId<TSQLSecteur> Secteur;
    std::string ListeSecteurs;
    bool GenerationEcritureForce = false;

    bool isInvalid() const { return Status == foundation::TStatusGeneration::sgInvalide; }
    bool NeedUpdate() const { return Status == foundation::TStatusGeneration::sgObsolete; }
};

// The kind of message tied to a field of TableFormat.
enum class TTypeMessage : std::uint8_t { TMessage_Non, TMessage_Avertissement, TMessage_Bloquant };
constexpr TTypeMessage LastMember(TTypeMessage)
{
    return TTypeMessage::TMessage_Bloquant;
}
ARDELA_ENUM_INFO(TTypeMessage, "TMessage_Non", "TMessage_Avertissement", "TMessage_Bloquant")

// Display metadata per table and field: the standard fields in the reference base, the
// user-defined fields in each member base. DataType is the ordinal of the dataset field type
// (TFieldType), as stored.
class TSQLTableFormat : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLTableFormat, TSQLArDeLaRecord)

public:
    std::string NomTable;
    std::string FieldName;
    std::string DefaultExpression;
    std::string DisplayLabel;
    std::string DisplayFormat;
    std::int32_t DataType = 0;
    std::int32_t DataSize = 0;
    std::int32_t Size = 0;
    bool IsIndexField = false;
    bool IsIndexed = false;
    bool IxPrimary = false;
    bool IxUnique = false;
    bool IxCaseInsensitive = false;
    bool Required = false;
    std::int32_t Alignment = 0;
    std::int32_t DisplayWidth = 0;
    std::int32_t Droit = 0; // bit 0 of a user-defined field: shown on the panels
    bool Comptable = false;
    std::string Commentaire;
    std::string Memo;
    bool PositionInitialiser = false;
    std::int32_t TopObjet = 0;
    std::int32_t LeftObjet = 0;
    std::int32_t WidthObjet = 0;
    std::int32_t HeightObjet = 0;
    std::int32_t TopLabel = 0;
    std::int32_t LeftLabel = 0;
    std::int32_t WidthLabel = 0;
    std::int32_t HeightLabel = 0;
    bool NonModifiable = false;
    bool AAfficher = true;
    std::int32_t NumeroErgo = 0;
    std::string Ergo;
    bool IsPersonneID = false;
    bool IsFamilleID = false;
    std::int64_t ActifIfCheck = 0; // ID of another row, 0 for none
    TTypeMessage TypeMessage = TTypeMessage::TMessage_Non;
    std::string TexteMessage;
    std::int64_t version = 0;
    bool InformationNominative = false;
    TDateTime DateMiseAJour;
};

class TSQLRGPDCategorieDonnee : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLRGPDCategorieDonnee, TSQLArDeLaRecord)
    std::string Nom;
    std::string Description;
    std::int32_t DureeConservation = 0; // days
    std::string Commentaire;
};

// How a GDPR data item came to be described.
enum class TSQLTableFormatTypeChamp : std::uint8_t { ftc_Natif, ftc_Perso, ftc_Externe };
ARDELA_ENUM_INFO(TSQLTableFormatTypeChamp, "ftc_Natif", "ftc_Perso", "ftc_Externe")

// The GDPR description of a data field of the member base; a user-defined field's refers to
// its definition by `IdTableFormat`.
class TSQLRGPDDonnee : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLRGPDDonnee, TSQLArDeLaRecord)
    std::string NomChamp;
    bool IsObligatoire = false;
    bool IsNominative = false;
    RecordId<TSQLRGPDCategorieDonnee> IDRGPDCategorieDonnee;
    std::int64_t IdTableFormat = 0;
    TSQLTableFormatTypeChamp TypeChamp = TSQLTableFormatTypeChamp::ftc_Natif;
    std::string NomChampAffichage;
    std::string Finalite;
    bool IsSensible = false;
    std::int64_t IdRGPDCategorieCnil = 1;
    std::int64_t IdRGPDCategorieR90 = 1;
    std::string Origine;
    // The reference item mirrored, 0 for none; a personalised item keeps its texts on a refresh.
    std::int64_t IdRGPDDonneeBP = 0;
    bool IsPersonnalise = false;
};

// A processing activity of the reference register; the seven security measures are texts, a
// measure counting as present when its text is not empty.
class TSQLRGPDTraitementBP : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLRGPDTraitementBP, TSQLRecord)

public:
    std::string NomTraitement;
    TDateTime DateCreation;
    TDateTime DateModification;
    std::string NomResponsable;
    std::string NomLogiciel;
    std::string Finalite;
    std::string CatPersonneConcerne;
    std::string DureeConservation;
    bool UtiliseDureeConservationCategorie = false;
    std::string CatDestInterne;
    std::string CatDestExterne;
    std::string CatDestSousTraitant;
    std::string TransfertHorsUE;
    std::string ControleAcces;
    std::string MesureTracabilite;
    std::string MesureProtection;
    std::string SauvegardeDonnees;
    std::string ChiffrementDonnees;
    std::string ControleSousTraitant;
    std::string MesureSecuAutre;
    std::string Commentaire;
    bool IsPersonnalise = false;
    std::int64_t IdRGPDTraitementBP = 0;
};

// A processing activity of the association's register: `IsEnCours` when it is part of it.
class TSQLRGPDTraitement : public TSQLRGPDTraitementBP {
    ARDELA_PERSISTENT(TSQLRGPDTraitement, TSQLRGPDTraitementBP)

public:
    bool IsEnCours = false;
};

// An act recorded for a person.
class TSQLActe : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLActe, TSQLArDeLaRecord)

public:
    std::int64_t Numero = 0;
    foundation::TNullableDateTime Dateacte;
    std::string Lieu;
    std::string Memo;
    RecordId<TSQLPersonne> Personne;
    std::string TypeActe;
    foundation::TRecordVersion version;
};

// A to-do item.
class TSQLAfaire : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLAfaire, TSQLArDeLaRecord)

public:
    std::int64_t Numero = 0;
    foundation::TNullableDateTime DateOperation;
    foundation::TNullableDateTime DateRappel;
    std::string Detail;
    bool Fait = false;
    std::string Libelle;
    std::int32_t TypeAction = 0;
    foundation::TRecordVersion version;
};
// A group (activity, course, team) whose persons are inscribed and present at its sessions.
class TSQLGroupes : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLGroupes, TSQLArDeLaRecord)

public:
    std::int64_t Numero = 0; // equal to the ID
    bool Actif = true;
    std::string CodeAnalytique1;
    std::string CodeAnalytique2;
    std::string CodeAnalytique3;
    std::string Compte;
    std::string Contact;
    TDateTime DateCreation;
    TDateTime DateCreationfiche;
    foundation::TNullableDateTime DateDebut;
    foundation::TNullableDateTime DateFin;
    foundation::TNullableDateTime DateModification;
    foundation::TNullableInteger Delai; // days: negative before expiry, positive after
    std::string Intitule;
    std::string Lieu;
    std::string Memo;
    std::string Mnemonique;
    Money Montant;              // the dues; 0 for none
    std::int32_t NbInscrit = 0; // the active inscriptions
    std::int32_t NbPlace = 0;
    RecordId<TSQLSecteur> Secteur;
    foundation::TRecordVersion version;
};

// A session of a group.
class TSQLGroupeperiode : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLGroupeperiode, TSQLArDeLaRecord)

public:
    std::int64_t Numero = 0; // equal to the ID
    foundation::TNullableDateTime Debut;
    foundation::TNullableDateTime Fin;
    double Duree = 0; // minutes
    CascadeId<TSQLGroupes> Groupe;
    std::string Memo;
    std::int32_t Nbpers = 0;
    std::string Titre;
    foundation::TRecordVersion version;
};

// A person present at a session of a group.
class TSQLGroupepresence : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLGroupepresence, TSQLArDeLaRecord)

public:
    std::int64_t Numero = 0; // equal to the ID
    RecordId<TSQLPersonne> Adherent;
    double Duree = 0;
    CascadeId<TSQLGroupes> Groupe;
    CascadeId<TSQLGroupeperiode> Periode;
    foundation::TRecordVersion version;
};

// One donation line, taken from an entry on an account that gives tax receipts.
class TSQLHistoriqueDon : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLHistoriqueDon, TSQLArDeLaRecord)

public:
    TID IDSynthese = 0; // the synthesis that counts the line; 0 before any
    RecordId<TSQLPersonne> Adherent;
    foundation::TNumeroCompte Compte;
    foundation::TNumeroCompte Contrepartie;
    TDateTime DateOperation;
    CascadeId<TSQLExercices> Exercice;
    std::int32_t ExerciceCivil = 0;
    bool Fixe = false;
    std::string Libelle;
    Money Montant;
    foundation::TFormeDon FormeDon = foundation::TFormeDon::fdVide;
    foundation::TNatureDon NatureDon = foundation::TNatureDon::ndVide;
    foundation::TNullableInteger NumCerfa; // null or 0: not numbered
    std::int32_t NumeroLigneSaisie = 0;
    bool Pointer = false;
    RecordId<TSQLSecteur> Secteur;
    foundation::TRecordVersion version;
    bool Annule = false;
    std::string Information;

    std::string GetTzJson();
};

// The indexes and filters of the donation lines and syntheses; a receipt number is unique in
// its civil year.
void RegisterDonRecords();

// The tax receipt of one donor and civil year: who it is made out to, what it counts month by
// month, and its number once fixed.
class TSQLHistoriqueDonSynthese : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLHistoriqueDonSynthese, TSQLArDeLaRecord)

public:
    RecordId<TSQLPersonne> Personne; // 0 for a household receipt
    RecordId<TSQLFamille> Famille;   // 0 for a person's receipt
    bool Pasrecufiscal = false;
    std::string ClasserSous;
    std::string Intitule;
    std::string Siren;
    std::string Adresse1;
    std::string Adresse2;
    std::string Adresse3;
    std::string LieuDit;
    std::string CodePostal;
    std::string Ville;
    std::string Pays;
    TDateTime DebutPeriode;
    TDateTime FinPeriode;
    CascadeId<TSQLExercices> Exercice;
    std::int32_t ExerciceCivil = 0;
    bool Fixe = false;
    bool FormeDon1 = false;
    bool FormeDon2 = false;
    bool FormeDon3 = false;
    bool FormeDon4 = false;
    bool NatureDon1 = false;
    bool NatureDon2 = false;
    bool NatureDon3 = false;
    bool NatureDon4 = false;
    bool NatureDon5 = false;
    foundation::TNullableInteger NumCerfa;
    Money Mois1;
    Money Mois2;
    Money Mois3;
    Money Mois4;
    Money Mois5;
    Money Mois6;
    Money Mois7;
    Money Mois8;
    Money Mois9;
    Money Mois10;
    Money Mois11;
    Money Mois12;
    Money MontantTotal;
    std::int32_t NbMois1 = 0;
    std::int32_t NbMois2 = 0;
    std::int32_t NbMois3 = 0;
    std::int32_t NbMois4 = 0;
    std::int32_t NbMois5 = 0;
    std::int32_t NbMois6 = 0;
    std::int32_t NbMois7 = 0;
    std::int32_t NbMois8 = 0;
    std::int32_t NbMois9 = 0;
    std::int32_t NbMois10 = 0;
    std::int32_t NbMois11 = 0;
    std::int32_t NbMois12 = 0;
    std::int32_t NbTotal = 0;
    RecordId<TSQLSecteur> Secteur;
    foundation::TRecordVersion version;
    bool Annule = false;
    std::string Information;
    bool Emis = false;
    std::string InfoEmission;
    std::string Email;

    // The amount and the count of month 1 (January) to 12.
    Money& Mois(int mois);
    std::int32_t& NbMois(int mois);
    bool& FormeDon(int chiffre);  // 1 to 4
    bool& NatureDon(int chiffre); // 1 to 5

    // Made out to the family or the person (any other record is a programming error).
    void InitFromRecord(const TSQLArDeLaRecord& Rec);
    // The columns InitFromRecord reads of that table; empty for any other.
    static std::string GetNeededFields(const ClassDescriptor& Table, bool WithID);
    // Counts the line in. Outside statistics, every line of a receipt carries its number.
    void AddDon(const TSQLHistoriqueDon& Rec, bool ForStats);
    // The address the receipt is mailed to, from the donor who asked for receipts by e-mail;
    // true when it changed. An address the donor no longer wants used is cleared.
    bool AutoInitEmail(TSQLRest& Rest);
    std::string GetTzJson();
};

// The inscription of a person in a group.
class TSQLInscription : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLInscription, TSQLArDeLaRecord)

public:
    std::int64_t Numero = 0; // equal to the ID
    bool Active = false;
    RecordId<TSQLPersonne> Adherent;
    Money Courant;
    foundation::TNullableDateTime DateDebut;
    foundation::TNullableDateTime DateFin;
    CascadeId<TSQLGroupes> Groupe;
    Money Montant;
    foundation::TNullableDateTime Rappelle;
    Money Totalpaye;
    Money Totalrestant;
    foundation::TRecordVersion version;
};
// A link from one person to another; links made together share their pool.
class TSQLLien : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLLien, TSQLArDeLaRecord)

public:
    std::int64_t Numero = 0;
    std::int32_t CodeLien = 0;
    std::string Lien;
    std::string Memo;
    RecordId<TSQLPersonne> PersonneDestinataire;
    RecordId<TSQLPersonne> PersonneOrigine;
    std::int64_t Pool = 0;
    bool Valide = false;
    foundation::TRecordVersion version;
};
// A finding of the server's generation about one row (an entry, a person, an account).
class TSQLLogGeneration : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLLogGeneration, TSQLArDeLaRecord)

public:
    foundation::TNiveauErreur NiveauErreur = foundation::TNiveauErreur::neNone;
    std::int32_t IdCategorie = 0;
    std::int32_t IdTestGeneration = 0;
    std::string Message;
    std::string WikiHelp;
    std::string TableReference;
    foundation::TNullableInteger TypeAction;
    std::int32_t TypeResultat = 0;
    std::string IDReference;
    std::int64_t Exercice = 0;
    std::int64_t Secteur = 0;
};
// One letter or e-mail sent to many recipients.
class TSQLMailing : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLMailing, TSQLArDeLaRecord)

public:
    std::int64_t Numero = 0; // equal to the ID
    TDateTime DateCreation;
    foundation::TNullableDateTime DateDernierEnvoi;
    std::string Expediteur;
    std::string Fichiersjoints;
    bool MailingPersonnalise = false;
    std::int32_t NombreEnvoiCourriel = 0;
    std::int32_t NbCourrielEnCoursEnvoi = 0;
    std::string Sujet;
    std::string Corps;
    std::int32_t TypeMailing = 2;
    foundation::TRecordVersion version;
    bool AskRecepisse = false;
    bool AddURLDesincription = false;

    // Recounts the mailing's pending and sent recipients into its row; nothing without the row.
    static void MetAjourInfoGenerique(TSQLRest& rest, TID IDMailing);
};

// One recipient of a mailing.
class TSQLMailingcontact : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLMailingcontact, TSQLArDeLaRecord)

public:
    std::int64_t Numero = 0;
    std::string Libelle;
    std::string Adresse;
    std::string Courriel;
    foundation::TNullableDateTime DateEnvoi;
    bool Envoye = false;
    std::string Erreur;
    RecordId<TSQLFamille> NumeroFamille;
    RecordId<TSQLMailing> NumeroMailing;
    RecordId<TSQLPersonne> NumeroPersonne;
    foundation::TRecordVersion version;
    foundation::TNiveauErreur StatusErreur = foundation::TNiveauErreur::neNone;
    std::string ErreurJson;
    std::string Clef;
    std::int64_t AttenteAvEnvoi = 0;
};
// Per-user column settings of a web list; declared in the model, read and written by the web
// program only.
class TSQLParametrageWeb : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLParametrageWeb, TSQLArDeLaRecord)

public:
    std::string SUIDUser;
    std::string field;
    std::string name;
    std::string displayName;
    std::string width;
    std::int32_t ColOrder = 0;
    bool allowCellFocus = false;
    bool enableColumnResizing = false;
    std::string typeData;
    bool visible = false;
    bool active = false;
    std::string TableName;
    bool Hidden = false;
    bool Obligatoire = false;
    bool Perso = false;
    bool Calculated = false;
};
// A processing to data-item link, in the member base and in the reference base.
class TSQLRGPDTraitementDonnee : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLRGPDTraitementDonnee, TSQLArDeLaRecord)

public:
    std::int64_t IdRGPDTraitement = 0;
    std::int64_t IdRGPDDonnee = 0;
};
// Hours worked by one person on one day for one project, an account of the third analytic
// chart of the year.
class TSQLPointage : public TSQLRecordExercice {
    ARDELA_PERSISTENT(TSQLPointage, TSQLRecordExercice)

public:
    foundation::TNullableDateTime Jour;
    std::string IDPersonne; // the person's ID as decimal text
    std::string IdProjet;   // the analytic account's number as decimal text
    double Value = 0;       // hours; 0.5 is half an hour
};

// A task that one user of the base gives another; its log has the newest line first.
class TSQLTache : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLTache, TSQLArDeLaRecord)

public:
    std::string Categorie;
    std::string Titre;
    foundation::TNullableDateTime FinPrevue;
    std::string Description;
    std::string Realisation;
    std::string Lien;
    std::string IDPersonneEmetteur;    // the user's ID as decimal text
    std::string IDPersonneRealisateur; // the user's ID as decimal text
    std::string Log;
    bool TachePerso = false;
    bool TacheFaite = false;
    foundation::TNullableDateTime FaiteLe;
    std::int32_t Priorite = -1; // 0 critical to 3 low; -1 not set
    std::int32_t PourcentageRealise = 0;
};
// The kind of an entry of the error log of persons and families.
enum class TTypeTypeLogFichier : std::uint8_t { tlf_EmailMailing, tl_fInconnu };
constexpr TTypeTypeLogFichier LastMember(TTypeTypeLogFichier)
{
    return TTypeTypeLogFichier::tl_fInconnu;
}
ARDELA_ENUM_INFO(TTypeTypeLogFichier, "tlf_EmailMailing", "tl_fInconnu")

// An entry of the error log of a person or family row (today: a failed e-mail of a mailing).
class TSQLLogFichier : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLLogFichier, TSQLArDeLaRecord)

public:
    TTypeTypeLogFichier TypeLog = TTypeTypeLogFichier::tlf_EmailMailing;
    TDateTime DateCreationEntree;
    std::string TableReference;
    std::int64_t IDReference = 0;
    foundation::TNiveauErreur StatusErreur = foundation::TNiveauErreur::neNone;
    std::string Complement; // for an e-mail: the mailing contact's ID
};

// A titled address of a person's life.
class TSQLLieuxVie : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLLieuxVie, TSQLArDeLaRecord)

public:
    std::string Titre;
    std::string Adresse1;
    std::string Adresse2;
    std::string Adresse3;
    std::string Lieudit;
    std::string CodePostal;
    std::string Ville;
    std::string Pays;
};

} // namespace ardela::data
