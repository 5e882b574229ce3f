#pragma once

// The datasets of the groups of a member base and every change made to them: the groups of the
// current sector, their inscriptions, their sessions and the inscribed persons. The group
// screen and the person screen's groups tab each own one.

#include "data/connection/qd_query.h"
#include "data/connection/qd_vue.h"
#include "foundation/core/date_time.h"
#include "foundation/errors/error.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::data {
class TQDConnection;
class TSQLRest;
} // namespace ardela::data

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::members {

using data::TID;

class EGroupe : public foundation::Error {
public:
    using foundation::Error::Error;
};

// What the module needs of the open base.
struct TContexteGroupe {
    data::TQDConnection& Connection;
    TID Secteur = 0;
    // The condition of the groups of the current sector.
    std::string WhereSecteur;
    // The file rights of edition and of addition, both: without them every write is refused.
    bool Modification = false;
    std::function<foundation::TDateTime()> Maintenant;
};
TContexteGroupe ContexteGroupe(session::IBaseComptable& Base);

// The title, memo and times of a session as the session dialog edits them.
struct TPeriodeSaisie {
    std::string Titre;
    std::string Memo;
    foundation::TDateTime Debut;
    foundation::TDateTime Fin;
};

class TDMGroupe {
public:
    static constexpr const char* kRefusModification = "Vous n'avez pas le droit de modifier les groupes";

    // Recounts `NbInscrit` from the active inscriptions of a person: every group for 0, else
    // that one.
    static void CorrigeNbInscrit(data::TQDConnection& Connection, TID NumGroupe);

    explicit TDMGroupe(TContexteGroupe Contexte);
    ~TDMGroupe();
    TDMGroupe(const TDMGroupe&) = delete;
    TDMGroupe& operator=(const TDMGroupe&) = delete;

    data::TQDTable& TableGroupe() const { return *groupes_; }
    data::TQDTable& TableInscription() const { return *inscriptions_; }
    data::TQDTable& TableGroupePeriode() const { return *periodes_; }
    data::TQDQuery& QueryMembre() const { return *membres_; }
    // The inscriptions of one person with their group's label; made on first use.
    data::TQDVue& VueInscription(TID Adherent);
    bool ModificationPermise() const { return contexte_.Modification; }

    bool Active() const;
    void SetActive(bool Value);
    void open();
    void Close();

    // The groups dataset follows the current inscription; the sessions follow the current group.
    void InscriptionMasterGroupe();
    void GroupeMasterPeriode();
    void DisabledAllMaster();

    // The ID of the current group; 0 without one or while it is inserted.
    TID GroupeCourant() const;
    // Members of the current group only (true) or of every group.
    void SetFiltreMembre(bool Value);
    bool FiltreMembre() const { return filtreMembre_; }
    int CountArchive() const { return countArchive_; }
    std::string GetCurrentMemberName() const;
    std::string GetCurrentMemberGroup() const;
    TID GetQueryMembreAdherent() const;
    // The inscriptions the base holds for the group, whatever the member list shows.
    std::int64_t NombreInscriptions(TID Groupe) const;

    void AppendGroupe();
    // Saves the group row after its checks; `DatesRequises`: the dates were asked for, and the
    // end may not be before the start. The row stays in edit on failure.
    void PostGroupe(bool DatesRequises);
    void CancelGroupe();
    // Refused (error 134) while the group has inscriptions; its sessions and presences go with it.
    void DeleteGroupe();

    // The inscription of that ID alone in its table, as the inscription view chose it; none
    // for 0.
    void SelectionneInscription(TID ID);
    // Only the active groups are offered, for a new inscription.
    void FiltreGroupesActifs(bool Value);
    // Whether the person was present at a session of the group.
    bool ExisteGroupePresence(TID Adherent, TID Groupe) const;
    // Refused (error 133) while the person has presences in the group.
    void SupprimeInscriptionSansPresence();

    void AppendInscription(TID Adherent);
    void EditInscription();
    // Saves the inscription; the group's count is read again from the base.
    void PostInscription();
    void CancelInscription();
    void DeleteInscription();
    // The inscription of the current member, or every inscription of the current group; the
    // presences stay.
    void DeleteMembre();
    void ClearGroupe();

    // Adds (true) or edits the current session with what `Edite` returns; nothing when it
    // returns none.
    using EditePeriode = std::function<std::optional<TPeriodeSaisie>(const TPeriodeSaisie& Initial)>;
    void AjouteEditeDateGroupe(bool Ajout, const EditePeriode& Edite);

    // Entering an edit of one of the tables, and leaving it.
    std::function<void(data::TQDCustomDataSet&)> OnTableEntreChange;
    std::function<void(data::TQDCustomDataSet&)> OnTableExitChange;

private:
    void Hooks(data::TQDCustomDataSet& Table);
    void VerifieModification() const;
    void ControleGroupe(bool DatesRequises);
    void RecompteGroupe(TID Groupe);
    void RefreshMembres();
    void RecalculeCountArchive();
    // Deletes the inscriptions of the condition of the current group, in one transaction.
    void SupprimeInscriptions(const std::string& Where, const std::vector<foundation::Value>& Valeurs);
    data::TSQLRest& Rest() const;

    TContexteGroupe contexte_;
    std::shared_ptr<data::TQDTable> groupes_;
    std::shared_ptr<data::TQDTable> inscriptions_;
    std::shared_ptr<data::TQDTable> periodes_;
    std::unique_ptr<data::TQDQuery> membres_;
    std::unique_ptr<data::TQDVue> vueInscription_;
    TID vueAdherent_ = 0;
    bool filtreMembre_ = false;
    int countArchive_ = 0;
};

} // namespace ardela::members
