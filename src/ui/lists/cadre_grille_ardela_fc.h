#pragma once
// The standard list of the screens: per grid kind its initial columns, key, marking fields,
// optional actions, view and default reports; archived and deleted rows kept out by a default
// filter unless the user may and wants to see them; the report references kept with the
// user's layout; and the where and order clauses that give a report the rows and order the
// user sees.
#include "foundation/core/ardela_consts.h"
#include "foundation/core/enum_info.h"
#include "foundation/core/enum_set.h"
#include "ui/lists/cadre_grille_ardela.h"
#include "ui/widgets/grid_view_properties.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace ardela::ui {

enum class TGrilleOption : std::uint8_t {
    goSendMail,
    goSendMailAll,
    goEtiquette,
    goEtiquetteAll,
    goEnveloppe,
    goEnveloppeAll,
    goMailing,
    goMailingTous,
    goArchivage,
    goSupprime
};
constexpr TGrilleOption LastMember(TGrilleOption)
{
    return TGrilleOption::goSupprime;
}
ARDELA_ENUM_INFO(TGrilleOption, "goSendMail", "goSendMailAll", "goEtiquette", "goEtiquetteAll", "goEnveloppe",
                 "goEnveloppeAll", "goMailing", "goMailingTous", "goArchivage", "goSupprime")
using TGrilleOptionSet = foundation::EnumSet<TGrilleOption>;

// The two designed views of the list: the membership files' and the accounting lists'. Each
// keeps its own report references with the user's layout.
enum class TVueGrille : std::uint8_t { GridFichier, GridCompta };

// The report references that a view stores with the layout, by their stored names.
const std::vector<std::string>& ProprietesVue(TVueGrille vue);

// What a grid kind sets up. Kinds whose initial columns come from the base's configuration
// leave `ChampsInitiaux` unset and name the setting in `ChampsConfig`; a kind that keeps its
// columns leaves both empty.
struct TConfigurationGrille {
    std::optional<std::string> ChampsInitiaux{};
    std::string KeyFieldNames{};                        // empty: the connection's "ID"
    std::vector<std::pair<std::string, int>> Lookups{}; // field, constant series of the reference base
    std::string ArchiveChamp{};
    std::string StatusChamp{};
    std::string ErreurChamp{};
    std::optional<TGrilleOptionSet> Options{}; // unset: unchanged
    std::string ChampsConfig{};                // the `TInfoConfig` property of the initial columns
    std::optional<TVueGrille> Vue{};           // unset: unchanged
    // the stored name of a report reference and the reference base's default report for it
    std::vector<std::pair<std::string, foundation::TEtatDefaut>> Etats{};
};
const TConfigurationGrille& ConfigurationGrille(TGrilleConfiguration kind);

// The default filter: the given one, then " AND " and each clause between parentheses, the
// archive clause with `goArchivage` while archives are hidden, the status clause with
// `goSupprime` while deleted rows are hidden.
std::string FiltreDefaut(std::string filtre, TGrilleOptionSet options, const std::string& ArchiveChamp,
                         bool ShowArchive, const std::string& StatusChamp, bool ShowSupprime);

// "<key> IN ('k1','k2')": each key as text between single quotes, a quote in it doubled.
std::string FiltreCles(const std::string& KeyFieldNames, const std::vector<std::string>& cles);

// The name a row goes by in the action captions: "Prenom nom", "Intitule" when nom is Null.
std::string NomLigne(const foundation::Value& nom, const foundation::Value& Intitule,
                     const foundation::Value& Prenom);

// How a row is painted: its background when archived rows are shown, struck out when deleted
// rows are shown, its text colour by error level (2 orange, 3 red).
struct TStyleLigne {
    std::optional<std::uint32_t> Fond; // 0xRRGGBB
    bool Barre = false;
    std::optional<std::uint32_t> Texte; // 0xRRGGBB
};
struct TMarquesLigne {
    foundation::Value Archive;
    foundation::Value Status;
    foundation::Value Erreur;
};
TStyleLigne StyleLigne(const TMarquesLigne& ligne, bool marqueArchive, bool marqueSupprime, bool marqueErreur,
                       std::uint32_t ArchiveColor);

// The clauses a report takes in place of asking the user through the pre-filter wizard.
struct TClausesEtat {
    std::string Filter;
    std::string Order;
};

// The clause of one row: "<key>=<key value as an integer>"; raises for a key that is none.
std::string FiltreUneLigne(const std::string& KeyFieldNames, const foundation::Value& cle);

class TOptionCadreGrille;

class TCadreGrille_ArDeLaFC : public TCadreGrilleArDeLaCustom {
    Q_OBJECT

public:
    TCadreGrille_ArDeLaFC(session::IBaseComptable* ABase, QWidget* AOwner);

    void Connect(const std::string& Nomtable, data::TQDCustomDataSet* Table, const std::string& IniStore,
                 bool InitField_DisplayLabel);
    void SetDataset(data::TQDCustomDataSet* Value) override;

    TGrilleOptionSet Options() const { return FOptions; }
    void SetOptions(TGrilleOptionSet value);
    const std::string& ArchiveChamp() const { return FArchiveChamp; }
    void SetArchiveChamp(const std::string& value) { FArchiveChamp = value; }
    const std::string& StatusChamp() const { return FStatusChamp; }
    void SetStatusChamp(const std::string& value) { FStatusChamp = value; }
    const std::string& ErreurChamp() const { return FErreurChamp; }
    void SetErreurChamp(const std::string& value) { FErreurChamp = value; }
    bool ShowArchive() const;
    void SetShowArchive(bool value);
    bool ShowSupprime() const;
    void SetShowSupprime(bool value);

    void GetDefaultFilter(std::string& Filter) override;
    void UpdateInternalFilter();
    std::string GetFilter() const override;
    std::string GetFilterClean() const;
    std::string GetOrder() const;
    std::string GetOrderClean() const { return GetOrder(); }
    // Goes to the row of that key, showing archives (when the user may see them) or dropping
    // the user's filter when needed; false, archives hidden, when it is nowhere.
    bool AllerAIndex(const foundation::Value& Numero) override;
    std::uint32_t ArchiveColor() const { return FArchiveColor; }
    void SetArchiveColor(std::uint32_t value) { FArchiveColor = value; }
    // The painting of the row shown at that view row.
    TStyleLigne StyleDeLigne(int viewRow) const;
    // The name of the focused row for the captions of its actions; empty without one.
    std::string NomCourant() const;

    // The captions and enabled state of the actions on the focused row and on all rows.
    void MiseAJourActions();

    // The designed view in use; the kind chooses it. The membership files' view groups dates
    // by year, the accounting lists' by month.
    TVueGrille Vue() const { return fVue; }
    void SetVue(TVueGrille value);
    // The coded report references ("L" or "P" followed by a path).
    const std::string& EtatEtiquette() const { return FEtatEtiquette; }
    void SetEtatEtiquette(const std::string& value) { FEtatEtiquette = value; }
    const std::string& EtatEnveloppe() const { return FEtatEnveloppe; }
    void SetEtatEnveloppe(const std::string& value) { FEtatEnveloppe = value; }
    const std::string& EtatFacture() const { return FEtatFacture; }
    void SetEtatFacture(const std::string& value) { FEtatFacture = value; }
    const std::string& EtatAutre() const { return FEtatAutre; }
    void SetEtatAutre(const std::string& value) { FEtatAutre = value; }
    const std::string& EtatBordereau() const { return FEtatBordereau; }
    void SetEtatBordereau(const std::string& value) { FEtatBordereau = value; }
    const std::string& EtatDevis() const { return FEtatDevis; }
    void SetEtatDevis(const std::string& value) { FEtatDevis = value; }

    // What a report of the focused row, and a report of the rows shown, filter and sort on.
    TClausesEtat ClausesUneLigne() const;
    TClausesEtat ClausesToutes() const;
    // The report of that code previewed on the focused row, or on the rows shown in their order;
    // a code that designates no report asks for the default reports to be set.
    void ReportPreviewOneRecord(const std::string& Etat);
    void ReportPreviewAnyRecord(const std::string& Etat);

    QAction* DearchiverAction() const { return FDearchiverAction; }
    void SetDearchiverAction(QAction* value);

    // The group box above the list, in which the user chooses the fields to group by.
    bool GroupBoxVisible() const;
    void SetGroupBoxVisible(bool visible);
    void AjouteGroupe(const std::string& FieldName);

    void AddMenuEdition(ICadreDetail& ICadre, QMenu& MenuEdition) override;

    // Shows the options dialog; true on OK. Tests answer in its place.
    std::function<bool(TOptionCadreGrille&)> AfficheOptions;
    void ActionOptionExecute();

    TNotifyEvent OnShowArchiveChange;
    TNotifyEvent OnAddOneMailing;
    TNotifyEvent OnAddManyMailing;
    TNotifyEvent OnSendMail;

    QAction* ActionAjouteMailingCourant = nullptr;
    QAction* ActionAjouteMailingTous = nullptr;
    QAction* ActionSendMailCourant = nullptr;
    QAction* FaireEnveloppeCourant = nullptr;
    QAction* FaireEnveloppeTous = nullptr;
    QAction* FaireEtiquetteCourant = nullptr;
    QAction* FaireEtiquetteTous = nullptr;

    QAction* ActionShowArchiver = nullptr;
    QAction* ActionShowSupprime = nullptr;
    QAction* Desarchiverlelementcourant = nullptr;
    QAction* ActionOption = nullptr;
    QAction* ActionShowGroup = nullptr;
    QWidget* GroupBox = nullptr;
    QComboBox* GroupBoxChamps = nullptr;
    QPushButton* GroupBoxEfface = nullptr;
    QLabel* ListeVide = nullptr;
    QLabel* Navigateur = nullptr; // "[RecordIndex] sur [RecordCount]"

protected:
    void AppliqueConfiguration(TGrilleConfiguration value) override;
    std::optional<std::string> CreateStreamStorage(const std::string& Name) override;
    void SaveStreamStorage(const std::string& Name, const std::string& Stream) override;

private:
    void ActionShowArchiverExecute();
    void ActionShowSupprimeExecute();
    bool PeutVoirArchives() const;
    bool PeutVoirSupprimes() const;
    std::string* ChampEtat(const std::string& nom);
    void MiseAJourGroupBox();
    void MiseAJourNavigateur();
    void Mailing(const TNotifyEvent& event, const char* origine);
    bool Localise(const std::string& cle);
    void Refiltre();

    TGrilleOptionSet FOptions;
    std::vector<std::unique_ptr<data::TQDMemoryTable>> lookups_; // the constant series shown by lookups
    std::string FArchiveChamp;
    std::string FStatusChamp;
    std::string FErreurChamp;
    std::uint32_t FArchiveColor = 0xC0C0C0;
    std::string FEtatEtiquette;
    std::string FEtatEnveloppe;
    std::string FEtatFacture;
    std::string FEtatAutre;
    std::string FEtatBordereau;
    std::string FEtatDevis;
    TVueGrille fVue = TVueGrille::GridCompta;
    QPointer<QAction> FDearchiverAction;
    QMetaObject::Connection dearchiver_;
};

} // namespace ardela::ui
