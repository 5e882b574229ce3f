#pragma once

#include "data/model/records_member_base.h"
#include "foundation/work/progress.h"
#include "session/contexts/contexte_comptable.h"
#include "session/rights/droits_secteur.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ardela::session {

class TContexteComptable;

// The working context of the logged-in user in one open base: the user, the fiscal year and
// the sector, and the effective rights in that sector. Saved as JSON in the user's own row so
// that the next login reopens it. Main thread only.
class TContexteUtilisateur {
public:
    using TNotifyEvent = std::function<void(TContexteUtilisateur& Sender)>;
    // Tells whether a logon belongs to the maker's support team.
    using TMembreAssistance = std::function<bool(const std::string& logonName)>;

    // The progress of the context change being announced, for the listeners; none outside.
    static foundation::TProgress* ProgressChangementContexte();

    // UserID 0: the user of the REST session; -1: the fake user (no row, nothing saved).
    TContexteUtilisateur(data::TSQLRest* aClient, TID UserID, bool ReadOnly);
    ~TContexteUtilisateur();
    TContexteUtilisateur(const TContexteUtilisateur&) = delete;
    TContexteUtilisateur& operator=(const TContexteUtilisateur&) = delete;

    // Reads the saved context; true when it named a valid sector and exercise.
    bool Load(foundation::TProgress* p, bool FaireDoChange);
    void SaveContexte();
    void UpdateContexte();
    void UpdateDroitAssistance();
    void SetExerciceSecteur(TID aExerciceID, TID aSecteurID, foundation::TProgress* p = nullptr);
    std::vector<TID> GetSecteurIDAutorise();
    bool SecteurIsAllowed(TID& aSecteurID);
    void SetFirstSecteurAndExerciceID();

    bool IsAllowed(TDroitsFichier Fichier, TDroitsCompta Compta, TDroitsAdmin Admin) const;
    static bool IsAllowed(TDroitsFichier FichierTest, TDroitsFichier FichierUser, TDroitsCompta ComptaTest,
                          TDroitsCompta ComptaUser, TDroitsAdmin AdminTest, TDroitsAdmin AdminUser);

    // A listener is known by its owner: removing takes the first entry of that owner.
    void AddChangeNotify(const void* owner, TNotifyEvent ChangeEvent);
    void RemoveChangeNotify(const void* owner);

    std::string GetWhereClause(bool aGetExercice, bool aGetSecteur, const std::string& aPrefix = {});
    std::string NomFichierParametrageUser() const;

    // The published properties, in the order of the saved JSON.
    TID UtilisateurID() const { return FUserID; }
    TID ExerciceID() const { return FExerciceID; }
    void SetExerciceID(TID value) { SetExerciceSecteur(value, FSecteurID); }
    TID SecteurID() const { return FSecteurID; }
    void SetSecteurID(TID value) { SetExerciceSecteur(FExerciceID, value); }
    bool AutoOpen() const { return FAutoOpen; }
    void SetAutoOpen(bool value);

    // The saved form: {"UtilisateurID":…,"ExerciceID":…,"SecteurID":…,"AutoOpen":…}.
    std::string ToJson() const;
    // Reads the saved form; a missing member keeps its value. False when the text is no JSON
    // object.
    bool FromJson(const std::string& text);

    bool ReadOnly() const { return FReadOnly; }
    TContexteComptable& ContexteComptable();
    void SetContexteComptable(TContexteComptable* value);
    data::TSQLUtilisateurBase* Utilisateur();
    const TSQLDroitsSecteur& Droits() const { return *FDroits; }
    data::TSQLExercices* Exercice() { return FExercice.get(); }
    data::TSQLSecteur* Secteur();
    // The support-team test; TSQLProprietaire::_IsMembreAssistance unless replaced.
    void SetMembreAssistance(TMembreAssistance test) { FMembreAssistance = std::move(test); }

    bool ConsulterFichier() const { return FDroits->DroitsFichier.Contains(TDroitFichier::dfLecture); }
    bool EditerFichier() const
    {
        return ConsulterFichier() && FDroits->DroitsFichier.Contains(TDroitFichier::dfEdition);
    }
    bool LectureConfidentielle() const
    {
        return FDroits->DroitsFichier.Contains(TDroitFichier::dfLectureConfidentielle);
    }
    bool VoirEstDonateur() const { return FDroits->DroitsFichier.Contains(TDroitFichier::dfVoirEstDonateur); }
    bool ConsulterCompta() const { return FDroits->DroitsCompta.Contains(TDroitCompta::dcLecture); }
    bool EditerCompta() const
    {
        return ConsulterCompta() && FDroits->DroitsCompta.Contains(TDroitCompta::dcEdition);
    }
    bool FaireOperationComptableAvance() const
    {
        return FDroits->DroitsAdmin.Contains(TDroitAdmin::daGestionPlan);
    }
    bool ExporterData() const { return FDroits->DroitsAdmin.Contains(TDroitAdmin::daExportData); }
    bool ModifierEtat() const { return FDroits->DroitsAdmin.Contains(TDroitAdmin::daModificationEtat); }
    bool IsDeveloppeur() const { return FDroits->DroitsSpecifique.Contains(TDroitSpecifique::dsDeveloppeur); }

private:
    struct Listener {
        const void* owner;
        TNotifyEvent event;
    };

    void DoChange(foundation::TProgress* p);
    void UpdateDroits();
    void UpdateExercice();
    void UpdateSecteur();
    bool IsMembreAssistance();

    data::TSQLRest* FClient;
    TID FUserID;
    std::unique_ptr<TSQLDroitsSecteur> FDroits;
    std::unique_ptr<data::TSQLSecteur> FSecteur;
    std::unique_ptr<data::TSQLExercices> FExercice;
    std::unique_ptr<data::TSQLUtilisateurBase> FUtilisateur;
    bool FLoading = false;
    std::vector<Listener> FOnChange;
    TID FSecteurID = 0;
    TID FExerciceID = 0;
    TContexteComptable* FContexteComptable = nullptr;
    std::unique_ptr<TContexteComptable> FContexteComptableInterne;
    bool FReadOnly;
    bool FAutoOpen = false;
    TMembreAssistance FMembreAssistance;
};

// The accounting context of an open base: its exercise, sector and user are those of a user
// context, whose changes it follows.
class TContexteComptable : public TContexteComptableCustom {
public:
    TContexteComptable(data::TSQLRest* aClient, TID UserID);
    static std::unique_ptr<TContexteComptable> CreateFakeUser(data::TSQLRest* aClient);
    ~TContexteComptable() override;

    // The linked user context; else an internal one, made and loaded on first use.
    TContexteUtilisateur& ContexteUtilisateur();
    void SetContexteUtilisateur(TContexteUtilisateur* value);
    data::TSQLRest* SQLClient() const { return FClient; }

    TID GetExerciceID() override { return ContexteUtilisateur().ExerciceID(); }
    TID GetSecteurID() override { return ContexteUtilisateur().SecteurID(); }
    TID GetUtilisateurID() override;
    bool GetExerciceCloture() override;
    void SetExerciceID(TID value) override { ContexteUtilisateur().SetExerciceID(value); }
    void SetSecteurID(TID value) override { ContexteUtilisateur().SetSecteurID(value); }
    // The user of an open base cannot change through its accounting context.
    void SetUtilisateurID(TID value) override;
    std::string GetUserName() override;
    void SetUserName(const std::string& /*value*/) override {}

    // Makes the user's copies of the charts for the context; the open base gives the accounting
    // engine's. Without one, a change of context prepares nothing.
    using TPreparePlans =
        std::function<void(TContexteComptableCustom& Contexte, foundation::TProgress* Progress)>;
    void SetPreparePlans(TPreparePlans prepare) { FPreparePlans = std::move(prepare); }
    // The listener of the user context: the user's copies of the charts for the new fiscal year
    // and sector; nothing for the fake user. A failure passes to whoever changed the context.
    void ContexteUtilisateurChange(TContexteUtilisateur& Sender);

    // A closing (any generation) of the current fiscal year runs on the server.
    bool ClotureEnCours();
    bool GenerationEnCours();
    // The terminal accounts of the context's official chart that give tax receipts, ";" between.
    std::string ListeComptesCerfa();
    // Whether the column of the first official account of the context (terminal ones) under the
    // extra condition reads "1". FormatSQLWhere is the program's; its "?" take BoundsSQLWhere. A
    // name outside the columns or a failed read is logged and gives false.
    bool PlanComptableOfficielGetBooleanValue(const std::string& FieldName, const std::string& FormatSQLWhere,
                                              const std::vector<foundation::Value>& BoundsSQLWhere);

private:
    void Ecoute();

    data::TSQLRest* FClient;
    TID FUserID;
    TPreparePlans FPreparePlans;
    TContexteUtilisateur* FContexteUtilisateur = nullptr;
    std::unique_ptr<TContexteUtilisateur> FContexteUtilisateurInterne;
};

} // namespace ardela::session
