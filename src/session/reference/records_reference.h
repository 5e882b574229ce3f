#pragma once

// The row classes of the reference-base tables whose operations belong to other subsystems
// (reports, charts, generation tests, GDPR, messages): the columns they are known by, so that the
// model holds them and the transfer tools move them; the owning subsystems add the rest.

#include "data/files/record_fichier_texte.h"
#include "data/model/records_member_base.h"
#include "data/orm/record_ardela.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/descriptors/property_traits.h"

#include <cstdint>
#include <string>

namespace ardela::session {

using foundation::TDateTime;

class TSQLEtatRecapCSV : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLEtatRecapCSV, data::TSQLRecord)
};

// One entry of the report store: a folder, or a report with its file.
class TSQLEtats : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLEtats, data::TSQLRecord)

public:
    std::int64_t IdPere = 0; // the folder row; 0 at the top
    std::string Nom;         // full name from the top, "\" between parts, a folder ends with "\"
    std::int32_t ImageIndex = 0;
    std::int32_t ImageSelectedIndex = 0;
    bool IsComptable = false;
    std::int32_t Defaut = 0; // the document kind it is the default report of, 0 for none
    bool Desactive = false;
    std::string Descriptif;
    std::string Filtrage;
    bool ArchiveFiscale = false;
    foundation::TSQLRawBlob Fichier;
    bool IsFichier = false;
    bool IsFichierInit = false;
    std::string TypeBase; // "0", one base type, or ";3;7;"
    TDateTime DateDerniereModifFichier;
};

// The boxes of the balance sheet and income statement that an account's balance feeds.
class TSQLLienCompteConstante : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLLienCompteConstante, data::TSQLRecord)

public:
    std::int64_t idTypeBase = 0;
    foundation::TNumeroCompte Compte;
    std::string IdSoldeCreditPlus;
    std::string IdSoldeCreditMoins;
    std::string IdSoldeDebitPlus;
    std::string IdSoldeDebitMoins;
};

// An internal account that entries on an official account may carry, for a base type.
class TSQLLienCompteInterne : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLLienCompteInterne, data::TSQLRecord)

public:
    foundation::TNumeroCompte NumeroPlanInterne;
    foundation::TNumeroCompte NumeroPlanOfficiel;
    std::int64_t IdTypeBase = 0;
};

class TSQLLienCompteOfficiel : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLLienCompteOfficiel, data::TSQLRecord)
};

// An official account reached by a pair of keywords, for a base type or every one (0).
class TSQLLienMot : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLLienMot, data::TSQLRecord)

public:
    foundation::TNumeroCompte NumeroPlanOfficiel;
    std::int64_t IdTypeBase = 0;
    std::int64_t IdCoupleMot = 0;
};

class TSQLMessagecategorie : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLMessagecategorie, data::TSQLRecord)
};

class TSQLOrigineComptePlanOfficiel : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLOrigineComptePlanOfficiel, data::TSQLRecord)
};

// The model internal chart of a base type (0: every type).
class TSQLPlanInterne : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLPlanInterne, data::TSQLRecord)

public:
    std::int64_t IdTypeBase = 0;
    foundation::TNumeroCompte Numero;
    std::string Intitule;
    bool Credit = false;
    foundation::TNumeroCompte ComptePere;
    bool CompteTerminal = false;
    std::int32_t Ordre = 0;
    std::int32_t Niveau = 0;
    bool Comptable = false;
};

class TSQLPlanOfficiel : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLPlanOfficiel, data::TSQLRecord)
};

// The model official chart of a base type (0: every type), with the flags that the base's
// chart takes from it.
class TSQLPlanOfficielComplet : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLPlanOfficielComplet, data::TSQLRecord)

public:
    std::int64_t IdTypeBase = 0;
    foundation::TNumeroCompte Numero;
    std::string Intitule;
    bool Mutualisation = false;
    bool Nominatif = false;
    bool Cerfa = false;
    bool CerfaRegulier = false;
    bool Paiement = false;
    bool Engagement = false;
    bool CompteTerminal = false;
    bool credit = false;
    bool Immo = false;
    bool Salaire = false;
    bool Emprunt = false;
    foundation::TNumeroCompte ComptePere;
    std::int32_t Ordre = 0;
    std::int32_t Niveau = 0;
    std::string Journal;
    std::string IdSoldeCreditPlus;
    std::string IdSoldeCreditMoins;
    std::string IdSoldeDebitPlus;
    std::string IdSoldeDebitMoins;
    bool passif = false;
};

class TSQLTestGeneration : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLTestGeneration, data::TSQLRecord)

public:
    std::int64_t IdTypeBase = 0;
};

class TSQLTestVerification : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLTestVerification, data::TSQLRecord)
};

enum class TTypePublication : std::uint8_t { InfoVersion, InfoGeneral, InfoLettre, InfoAide };
ARDELA_ENUM_INFO(TTypePublication, "InfoVersion", "InfoGeneral", "InfoLettre", "InfoAide")

// A published news message; its text is the file content.
class TSQLFichierMessage : public data::TSQLFichierTexte {
    ARDELA_PERSISTENT(TSQLFichierMessage, data::TSQLFichierTexte)

public:
    TDateTime DatePublication;
    TTypePublication TypePublication = TTypePublication::InfoVersion;
    std::string TexteLienInternet;
    std::string AdresseLienInternet;
    std::string Build;
    bool FondamentalCompta = false;
    bool FondamentalFichier = false;
    foundation::TNullableInteger IdTypeBase; // null: every base type
};

// Held by the server only: the ORM never creates them.
class TSQLListIdSoldeManquante : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLListIdSoldeManquante, data::TSQLRecord)
};

// The keyword pairs leading to official accounts, as the server joins them from LienMot,
// CoupleMot and Mots.
class TSQLListeMotsClefs : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLListeMotsClefs, data::TSQLRecord)

public:
    foundation::TNumeroCompte NumeroPlanOfficiel;
    std::int64_t IdTypeBase = 0;
    std::string Mot1;
    std::string Mot2;
    std::int64_t IdMot1 = 0;
    std::int64_t IdMot2 = 0;
    std::int64_t IdLien = 0;
    std::string MotTri1;
    std::int32_t Perso = 0;
};

class TSQLNavStructure : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLNavStructure, data::TSQLRecord)
};

class TSQLInfoFonction : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLInfoFonction, data::TSQLRecord)
};

using data::TSQLTableFormatTypeChamp;

// A GDPR data item of the reference base.
class TSQLRGPDDonneeBP : public data::TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLRGPDDonneeBP, data::TSQLArDeLaRecord)

public:
    std::int64_t IDRGPDCategorieDonnee = 0;
    std::string NomChamp;
    std::string NomChampAffichage;
    std::string Finalite;
    std::string Origine;
    bool IsNominative = false;
    bool IsSensible = false;
    bool IsObligatoire = false;
    std::int64_t IdRGPDCategorieR90 = 1;
    std::int64_t IdRGPDCategorieCnil = 1;
    std::int64_t IdTableFormat = 0;
    bool IsPersonnalise = false;
    TSQLTableFormatTypeChamp TypeChamp = TSQLTableFormatTypeChamp::ftc_Natif;
};

// The columns that every GDPR category table has.
class TSQLRGPDCategorie : public data::TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLRGPDCategorie, data::TSQLArDeLaRecord)

public:
    std::string Nom;
    std::string Description;
};

class TSQLRGPDCategorieCNIL : public TSQLRGPDCategorie {
    ARDELA_PERSISTENT(TSQLRGPDCategorieCNIL, TSQLRGPDCategorie)
};

class TSQLRGPDCategorieR90 : public TSQLRGPDCategorie {
    ARDELA_PERSISTENT(TSQLRGPDCategorieR90, TSQLRGPDCategorie)
};

using data::TSQLRGPDTraitementBP;

} // namespace ardela::session
