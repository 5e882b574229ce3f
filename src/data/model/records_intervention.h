#pragma once

// The intervention server's records as the client knows them: the computers of a client
// structure, interventions, their work items, and the billing rows per technician. Their class
// operations keep the rules of the data wherever they are called: a 30-minute minimum, no
// deletion once invoiced, and the 9999-minute intervention that holds a structure's to-dos.

#include "data/model/records_directory.h"
#include "data/orm/sql_model.h"
#include "data/orm/sql_record.h"
#include "foundation/core/money.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ardela::data {

using foundation::Money;
using foundation::TDateTime;

// The duration that marks the to-do container of a structure.
inline constexpr std::int32_t kDureeConteneurToDo = 9999;
// Not invoiced yet; 0 is "marked as invoiced without invoice".
inline constexpr std::int32_t kNonFacturee = -1;

// A computer of a structure, or a kind of service with its contract terms.
class TSQLMachine : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLMachine, TSQLRecord)

public:
    foundation::RecordId<TSQLStructure> IDStructure;
    std::string Nom;
    std::string NomUtilisateur;
    std::string PasswordUtilisateur;
    std::string Description;
    std::string Historique;
    std::string Logiciel;
    std::string Domaine;
    std::string IP;
    std::string AdresseMAC;
    bool MisAuRebus = false;
    TDateTime DateDernierNettoyagePhysique;
    std::string Vendeur;
    std::string NumFacture;
    std::string Marque;
    std::string Modele;
    std::string NumProduit;
    std::string NumSerie;
    TDateTime DateAchat;
    std::string DureeGarantie;

    // The columns of the machine form.
    struct TChampsMachine {
        std::string Nom;
        std::string NomUtilisateur;
        std::string PasswordUtilisateur;
        std::string Description;
        std::string IP;
        std::string AdresseMAC;
        std::string Domaine;
        std::string NumFacture;
        std::string Vendeur;
        std::string Marque;
        std::string Modele;
        std::string NumProduit;
        std::string NumSerie;
        std::string DureeGarantie;
        std::string Logiciel;
        foundation::Value DebutGarantie; // converted to DateAchat
    };

    static bool AjouterMachine(TSQLRest& Rest, TID IDStructure, std::string& Message,
                               const TChampsMachine& Champs);
    static bool EditerMachine(TSQLRest& Rest, TID IDMachine, std::string& Message,
                              const TChampsMachine& Champs);
    static bool SupprimerMachine(TSQLRest& Rest, TID IDMachine, std::string& Message);
    static bool TransfererMachine(TSQLRest& Rest, TID IDMachine, std::string& Message, TID NouvelleStructure);

private:
    void Affecte(const TChampsMachine& Champs);
};

class TSQLIntervention : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLIntervention, TSQLRecord)

public:
    foundation::RecordId<TSQLStructure> IDStructure;
    std::int32_t PseudoNumeroFacture = kNonFacturee;
    std::int32_t Intervenant1 = 0; // billing numbers of the technicians; 0: none
    std::int32_t Intervenant2 = 0;
    std::int32_t Intervenant3 = 0;
    TDateTime DateIntervention;
    TDateTime DateEnvoiRapportInter;
    TDateTime DateFacturation;
    std::int32_t Duree = 0; // minutes
    std::int32_t DureeHF = 0;
    bool Offert = false;
    bool TeleIntervention = false;
    bool ForfaitSpecifique = false;
    bool Telephonie = false;

    // What the intervention form gives.
    struct TChampsIntervention {
        bool Telephonie = false;
        bool ForfaitSpecifique = false;
        bool TeleIntervention = false;
        bool Offert = false;
        std::int32_t DureeHF = 0;
        std::int32_t Duree = 0;
        TDateTime DateIntervention;
        std::int32_t Intervenant3 = 0;
        std::int32_t Intervenant2 = 0;
        std::int32_t Intervenant1 = 0;
    };

    // The new ID, 0 when refused or failed; the tasks not done of the structure's previous
    // intervention are carried into it.
    static TID AjouterIntervention(TSQLRest& Rest, TID IDStructure, std::string& Message,
                                   const TChampsIntervention& Champs);
    static bool EditerIntervention(TSQLRest& Rest, TID IDIntervention, std::string& Message,
                                   const TChampsIntervention& Champs, TID IDStructure);
    static bool SuppIntervention(TSQLRest& Rest, TID IDIntervention, std::string& Message);
    static bool UpdateDateEnvoiRapport(TSQLRest& Rest, TID IDIntervention, TDateTime Date);

    bool EstFacturee() const { return PseudoNumeroFacture != kNonFacturee; }

private:
    void Affecte(const TChampsIntervention& Champs);
};

// A work item of an intervention.
class TSQLTravail : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLTravail, TSQLRecord)

public:
    foundation::RecordId<TSQLIntervention> IdIntervention;
    foundation::RecordId<TSQLMachine> IdMachine;
    bool Fait = false;
    std::string Titre;
    std::string Detail;
    std::string Frais;
    Money MontantFrais;
    TDateTime AvantLe;
    TDateTime DateCreation;

    struct TChampsTache {
        TDateTime DateCreation;
        TDateTime AvantLe;
        Money MontantFrais;
        std::string Frais;
        std::string Detail;
        std::string Titre;
        bool Fait = false;
        TID IdMachine = 0;
    };

    // The new ID with "Elément créé", 0 with "Echec de la création"; an empty title writes
    // nothing and answers 0 without message.
    static TID AjouterTache(TSQLRest& Rest, TID IDIntervention, std::string& Message,
                            const TChampsTache& Champs);
    static bool EditerTache(TSQLRest& Rest, TID IDTache, std::string& Message, const TChampsTache& Champs,
                            TID IDIntervention);
    // Adds the task to the structure's to-do container, made when its latest intervention is not one.
    static bool AjouterToDo(TSQLRest& Rest, TID IDStructure, TDateTime AvantLe, const std::string& Detail,
                            const std::string& Titre, TID IdMachine, std::int32_t Intervenant);
    static bool SuppTache(TSQLRest& Rest, TID IDTache, std::string& Message);
    // Only once the intervention itself is gone.
    static bool SuppTaches(TSQLRest& Rest, TID IDIntervention, std::string& Message);

private:
    void Affecte(const TChampsTache& Champs);
};

// One billing row per invoice and technician.
class TSQLFacturationIntervention : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLFacturationIntervention, TSQLRecord)

public:
    std::int64_t NTiers = 0;
    std::int32_t IdIntervenant = 0;
    std::int32_t NbMinute = 0;
    Money TotalFrais;
    Money TotalDeplacement;
    Money TotalPrestation;
    std::int32_t PseudoFacture = 0;
    TDateTime DateFacturation;
};

// The server's audit trail; the client only declares it.
class TSQLPisteAuditSyn : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLPisteAuditSyn, TSQLRecord)

public:
    TDateTime CreatedDate;
    std::int64_t CreatedIDUtilisateur = 0;
    std::string Action;
    std::int32_t Code = 0;
    std::string Description;
    std::string TableID;
    std::string DataNewJSON;
};

// The intervention server's model on the given root ("DuvovoredeviD3" in production).
std::unique_ptr<TSQLModel> CreateModelDuvovoredeviD3(const std::string& aRoot);

} // namespace ardela::data
