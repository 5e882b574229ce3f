/*
 * Binds a grid to a view of an accounting base and adds saved filters, rights on columns and
 * tracked exports. InternalConnect prepares the labels, the storage name and the configuration
 * store, then binds the dataset and fills the filter list; column initialisation and layout
 * restoring read that prepared state. Items of the filter box carry an index into
 * fArrayOfStreamFiltre, whose entry 0 holds a captured view and whose other entries fetch their
 * stream when first chosen. The base pointer may be null: layouts are then neither read nor saved,
 * no configuration store exists, and an export throws.
 */
#include "ui/lists/cadre_grille_ardela.h"

#include "data/audit/piste_audit.h"
#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_file_provider.h"
#include "data/connection/qd_query.h"
#include "data/connection/qd_vue.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/scope_guard.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/setting_base.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/lists/sauve_filtre.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <sstream>
#include <strings.h>

namespace ardela::ui {

using foundation::Value;

namespace {

constexpr const char* kPasDeFiltre = "Pas de filtre sélectionné";

// The answer is compared with Ok, so whatever else the dialog returns counts as a refusal.
bool Confirme(const std::string& texte)
{
    return foundation::Interaction().MessageDialog(
               {texte, foundation::DialogType::Confirmation,
                foundation::ButtonSet{foundation::Button::Ok, foundation::Button::Cancel}}) ==
           foundation::Answer::Ok;
}

} // namespace

// The Comptable flag decides, and the name matters just for the CERFA exception. Take accounting
// fields "Montant" and "CERFANumero" and a plain field "Nom", without accounting consultation: a
// user who may see donors loses "Montant", another user loses "Montant" and "CERFANumero". "Nom"
// stays in both cases.
std::vector<std::string> ChampsCachesParDroits(const std::vector<TChampGrille>& champs, bool ConsulterCompta,
                                               bool VoirEstDonateur)
{
    std::vector<std::string> caches;
    if (ConsulterCompta) {
        return caches;
    }
    for (const auto& champ : champs) {
        // Position 0 is valid in a string of whatever length, so names shorter than five
        // characters, even empty ones, do not throw here.
        const bool cerfa = foundation::SameText(champ.FieldName.substr(0, 5), "CERFA");
        if (champ.Comptable && !(cerfa && VoirEstDonateur)) {
            caches.push_back(champ.FieldName);
        }
    }
    return caches;
}

std::string JsonPistageExport(const TCadreGrilleQuantumGrid& grid, const std::string& NomTable,
                              const TExporteur& exporteur, const std::string& FileName,
                              const std::string& Extension, const std::string& Finalite)
{
    data::TSuiviExport suivi{
        exporteur.LogonName, exporteur.SUID, NomTable, {}, {}, Finalite, FileName, Extension};
    for (const auto& column : grid.CurrentColumns()) {
        if (column.Visible) {
            suivi.NomColonnes.push_back(column.Caption);
        }
    }
    // The loop counts rows of the view, while FieldValueIndex takes a record of the dataset, hence
    // the RecordIndex call between them. Without it the record would list the wrong identifiers as
    // soon as the view is sorted or filtered.
    for (int row = 0; row < grid.RecordFilterCount(); ++row) {
        suivi.IdLignes.push_back(grid.FieldValueIndex(grid.Model().RecordIndex(row), "ID").ToText());
    }
    return data::JsonSuiviExport(suivi);
}

std::string OrigineExport(TGrilleConfiguration configuration)
{
    // For gcCompta the result is Cadre "Compta". substr(2) relies on the two-letter prefix shared
    // by the declared names, and would throw std::out_of_range on a name shorter than two
    // characters.
    const std::string& nom = ArdelaEnumInfo(configuration).NameOf(static_cast<std::int64_t>(configuration));
    return "Cadre \"" + nom.substr(2) + "\"";
}

// There are three outcomes: nullopt for a cancelled purpose, otherwise the true or false of the
// grid's own export. The test is on the presence of an answer, not on its length.
std::optional<bool> ExporteAvecSuivi(TCadreGrilleQuantumGrid& grid, const std::string& NomTable,
                                     const TExporteur& exporteur, const std::string& FileName,
                                     const std::string& Extension,
                                     const std::function<void(const std::string& json)>& enregistre)
{
    const auto finalite = foundation::Interaction().InputBox(
        {"Suivi des exports (RGPD)", "Indiquez la finalité de cet export.", ""});
    if (!finalite) {
        return std::nullopt;
    }
    // The record is handed over before the file is written. An exception here therefore prevents
    // the export, and a file that then fails to be written still leaves its record.
    enregistre(JsonPistageExport(grid, NomTable, exporteur, FileName, Extension, *finalite));
    // The qualified name bypasses virtual dispatch. A plain grid.ExportToFile would enter the
    // override of TCadreGrilleArDeLaCustom, which calls this function, and the purpose would be
    // asked again without end.
    return grid.TCadreGrilleQuantumGrid::ExportToFile(FileName, Extension);
}

// The base is borrowed, not owned, and must outlive the frame. Methods that use it first test it,
// or test store_, which is created only when there is a base.
TCadreGrilleArDeLaCustom::TCadreGrilleArDeLaCustom(session::IBaseComptable* ABase, QWidget* AOwner)
    : TCadreGrilleQuantumGrid(AOwner), FBase(ABase)
{
    PanelFiltre = new QWidget(this);
    auto* barre = new QHBoxLayout(PanelFiltre);
    barre->setContentsMargins(0, 0, 0, 0);
    ChangeFiltrage = new QComboBox(PanelFiltre);
    cxSauveFiltre = new QPushButton(QStringLiteral("Sauver"), PanelFiltre);
    cxSauveFiltre->setToolTip(QStringLiteral("Sauvegarde la configuration actuelle"));
    cxButton1 = new QPushButton(QStringLiteral("Effacer"), PanelFiltre);
    cxButton2 = new QPushButton(QStringLiteral("Recharger"), PanelFiltre);
    cxButton2->setToolTip(QStringLiteral("Recharge la configuration  de l'ouverture"));
    ButtonFlipFlop1 = new QPushButton(QStringLiteral("^"), PanelFiltre);
    for (QWidget* widget : std::initializer_list<QWidget*>{ChangeFiltrage, cxSauveFiltre, cxButton1,
                                                           cxButton2, ButtonFlipFlop1}) {
        barre->addWidget(widget);
    }
    ButtonFlipFlop2 = new QPushButton(this);
    ButtonFlipFlop2->setFixedHeight(6);
    ButtonFlipFlop2->setVisible(false);
    if (auto* colonne = qobject_cast<QVBoxLayout*>(layout())) {
        colonne->insertWidget(0, ButtonFlipFlop2);
        // Both widgets are inserted at position 0, so the later one ends on top: the panel comes
        // first and the thin button just below it.
        colonne->insertWidget(0, PanelFiltre);
    }
    // The activated signal comes from a user's choice, not from setCurrentIndex. Code that changes
    // the item itself, as SetFilterDefaut and RechargeOuverture do, must therefore call
    // ChangeFiltrageChange to apply it.
    connect(ChangeFiltrage, &QComboBox::activated, this, [this] { ChangeFiltrageChange(); });
    connect(cxSauveFiltre, &QPushButton::clicked, this, [this] { SauveFiltre(); });
    connect(cxButton1, &QPushButton::clicked, this, [this] { EffaceFiltre(); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { RechargeOuverture(); });
    connect(ButtonFlipFlop1, &QPushButton::clicked, this, [this] { FlipFlop(); });
    connect(ButtonFlipFlop2, &QPushButton::clicked, this, [this] { FlipFlop(); });

    ActionRechargerDonnees = new QAction(QStringLiteral("Recharger les données"), this);
    connect(ActionRechargerDonnees, &QAction::triggered, this, [this] { RechargeGrille(); });
    PopupMenu1->addAction(ActionRechargerDonnees);
    ActionParametrer->setText(QStringLiteral("Paramétrage de la grille"));

    AfficheSauve = &TSauveFiltre::Affiche;
    // During this constructor the virtual AppliqueConfiguration resolves to this class's version,
    // so an override in a derived frame is not entered, and its members are not touched before
    // they exist.
    SetConfiguration(TGrilleConfiguration::gcNone);
    OnBeforeExportFile = [this] {
        // Without a base the answer is false, and the rights are not even asked.
        return FBase != nullptr &&
               session::TVerifDroit::TestDroitAdmin(FBase->Autorisations(),
                                                    data::TDroitsAdmin{data::TDroitAdmin::daExportData},
                                                    "CadreGrilleArDeLaCustom.OnBeforeExport");
    };
}

TCadreGrilleArDeLaCustom::~TCadreGrilleArDeLaCustom()
{
    // the layout goes to the user's store while this class's store is still there
    try {
        // An exception leaving a destructor would end the program, so it stops at the log.
        TCadreGrilleQuantumGrid::Disconnect();
    } catch (const std::exception& e) {
        foundation::LogDebug("Exception ds TCadreGrilleArDeLaCustom.Disconnect %",
                             {Value(std::string(e.what()))});
    }
}

void TCadreGrilleArDeLaCustom::InternalConnect(const std::string& NomVue, data::TQDCustomDataSet* Table,
                                               const std::string& IniStore, bool InitField_DisplayLabel)
{
    foundation::LogDebug("TCadreGrilleArDeLaCustom.InternalConnect (%)", {Value(NomVue)});
    FFields.clear();
    // Without a base the request for labels is dropped. InitialiseColumn then keeps the columns,
    // where it would otherwise hide them for want of an entry in FFields.
    labelsFromFormats_ = InitField_DisplayLabel && FBase != nullptr;
    // A key set earlier by the configuration, such as "Numero" for gcPlan, is kept; "ID" is the
    // fallback.
    if (KeyFieldNames().empty()) {
        SetKeyFieldNames("ID");
    }
    if (labelsFromFormats_ && Table != nullptr) {
        session::TSettingBase* setting = FBase->BaseParametrageServeur();
        const auto formats = FBase->RestBaseParametrage().RetrieveRows<data::TSQLTableFormat>(
            "NomTable=? COLLATE NOCASE", {Value(NomVue)});
        for (const auto& field : Table->FieldDefs()) {
            const auto label =
                setting != nullptr ? setting->GetDisplayLabel(NomVue, field.Name) : std::nullopt;
            // A field without a label gets no entry in FFields, and InitialiseColumn hides its
            // column when labels come from the formats.
            if (!label) {
                continue;
            }
            const auto format = std::find_if(formats.begin(), formats.end(), [&](const auto& row) {
                return foundation::SameText(row.FieldName, field.Name);
            });
            // A labelled field without a format row counts as not accounting. The comparison with
            // end() must stay first, as it protects the dereference.
            FFields.push_back({field.Name, *label, format != formats.end() && format->Comptable});
        }
    }
    // The view name, the storage name and the store are set before SetDataset, because the column
    // and layout hooks of this class read them. InitListeFiltre comes last, so that its first
    // entry captures the newly bound view.
    fNomVueRGPD = NomVue;
    SetStorageName(IniStore);
    if (FBase != nullptr) {
        const auto* user = FBase->Utilisateur();
        // A new store is made at each connection, since the view name and the user's logon are
        // fixed in its arguments. Membership of the assistance is passed as a function, so it is
        // asked when needed; the lambda captures the base pointer, not the frame.
        store_ = std::make_unique<GridConfigurationStore>(
            FBase->RestClient(), &FBase->RestBaseParametrage(),
            user != nullptr ? user->LogonName : std::string(), FBase->TypeBaseNum(), fNomVueRGPD,
            [base = FBase] { return base->IsMembreAssistance(); });
    }
    SetDataset(Table);
    InitListeFiltre();
}

// The pointer leads into FFields and is good until the next InternalConnect clears that vector.
// Null means that the field has no label.
const TChampGrille* TCadreGrilleArDeLaCustom::ChampDe(const std::string& FieldName) const
{
    const auto found = std::find_if(FFields.begin(), FFields.end(), [&](const TChampGrille& champ) {
        return foundation::SameText(champ.FieldName, FieldName);
    });
    return found == FFields.end() ? nullptr : &*found;
}

void TCadreGrilleArDeLaCustom::InitialiseColumn(TGridColumn& Column)
{
    // No dataset and an unknown field both end as a negative index, which leaves the column's
    // editor as it was.
    const int field = DataSet() != nullptr ? DataSet()->FindField(Column.FieldName) : -1;
    if (field >= 0 &&
        DataSet()->FieldDefs()[static_cast<std::size_t>(field)].DataType == data::TFieldType::ftBoolean) {
        // a pointing mark shows only where it is set
        Column.Editor = strcasecmp(Column.FieldName.c_str(), "pointer") == 0
                            ? TGridEditorKind::CheckBoxTickedOnly
                            : TGridEditorKind::CheckBox;
    }
    if (!labelsFromFormats_) {
        // the columns stay, and take the table format's label where the table has one
        session::TSettingBase* setting = FBase != nullptr ? FBase->BaseParametrageServeur() : nullptr;
        if (const auto label =
                setting != nullptr ? setting->GetDisplayLabel(fNomVueRGPD, Column.FieldName) : std::nullopt) {
            Column.Caption = *label;
        }
        return;
    }
    if (const auto* champ = ChampDe(Column.FieldName)) {
        Column.Caption = champ->DisplayLabel;
    } else {
        Column.Visible = false;
    }
}

// A missing base and a missing stored layout give the same empty answer.
std::optional<std::string> TCadreGrilleArDeLaCustom::CreateStreamStorage(const std::string& Name)
{
    if (FBase == nullptr) {
        return std::nullopt;
    }
    std::ostringstream contenu;
    if (!FBase->Fichiers().UserFile().FileToStream(Name, contenu)) {
        return std::nullopt;
    }
    return contenu.str();
}

void TCadreGrilleArDeLaCustom::SaveStreamStorage(const std::string& Name, const std::string& Stream)
{
    if (FBase == nullptr) {
        return;
    }
    // a layout that cannot be kept never stops the screen from closing
    try {
        std::istringstream contenu(Stream);
        FBase->Fichiers().UserFile().FileFromStream(Name, contenu);
    } catch (const std::exception& e) {
        foundation::LogDebug("TCadreGrilleArDeLaCustom.SaveStreamStorage %", {Value(std::string(e.what()))});
    }
}

void TCadreGrilleArDeLaCustom::AfterRestoreFromStream()
{
    // The rights are applied after the restoring: a stored layout may have an accounting column
    // visible, and the hiding must have the last word.
    TCadreGrilleQuantumGrid::AfterRestoreFromStream();
    if (FBase == nullptr) {
        return;
    }
    const auto& contexte = FBase->ContexteUtilisateur();
    for (const auto& champ :
         ChampsCachesParDroits(FFields, contexte.ConsulterCompta(), contexte.VoirEstDonateur())) {
        CacheColonne(champ);
    }
}

void TCadreGrilleArDeLaCustom::Disconnect()
{
    fArrayOfStreamFiltre.clear();
    try {
        TCadreGrilleQuantumGrid::Disconnect();
    } catch (const std::exception& e) {
        foundation::LogDebug("Exception ds TCadreGrilleArDeLaCustom.Disconnect %",
                             {Value(std::string(e.what()))});
    }
    // a screen's disconnection unbinds; a dataset that closed by itself stays bound, so that
    // its reopening rebuilds the columns
    auto* dataSet = DataSet();
    if (dataSet != nullptr && dataSet->Active() && !disconnecting_) {
        // The flag makes a nested call, reached while SetDataset(nullptr) runs, skip the
        // unbinding. The guard clears it even when an exception leaves the block, so that a later
        // disconnection still works.
        disconnecting_ = true;
        const foundation::ScopeGuard fin([this] { disconnecting_ = false; });
        SetDataset(nullptr);
        SetStorageName({});
    }
}

void TCadreGrilleArDeLaCustom::RechargeGrille()
{
    // The casts accept a null dataset and give null for it. A dataset of another kind is not
    // reread: the frame is simply repainted.
    if (auto* vue = dynamic_cast<data::TQDVue*>(DataSet())) {
        vue->Refresh();
    } else if (auto* query = dynamic_cast<data::TQDQuery*>(DataSet())) {
        query->Refresh();
    }
    update();
}

void TCadreGrilleArDeLaCustom::InitListeFiltre()
{
    foundation::LogDebug("TCadreGrilleArDeLaCustom.InitListeFiltre");
    // Entry 0 is the view as it stands at this call, with its stream already in memory and no
    // stored identifier.
    fArrayOfStreamFiltre.assign(1, {0, CopyFiltreToStream()});
    ChangeFiltrage->clear();
    ChangeFiltrage->addItem(QString::fromUtf8(kPasDeFiltre), 0);
    if (store_) {
        for (const auto& configuration : store_->Liste()) {
            // The item's data is the index its entry is about to take: 1 for the first stored
            // configuration, since entry 0 exists. The size must be read before push_back, or the
            // items would point one entry too far.
            ChangeFiltrage->addItem(QString::fromStdString(configuration.Nom),
                                    static_cast<int>(fArrayOfStreamFiltre.size()));
            fArrayOfStreamFiltre.push_back({configuration.ID, std::nullopt});
        }
    }
    ChangeFiltrage->setCurrentIndex(0);
}

void TCadreGrilleArDeLaCustom::ChangeFiltrageChange()
{
    const int item = ChangeFiltrage->currentIndex();
    if (item < 0) {
        return;
    }
    // The entry is taken by reference so that the stream fetched below stays in the vector.
    // Choosing the same item again then reads memory, until InitListeFiltre rebuilds the list.
    auto& entree = fArrayOfStreamFiltre.at(static_cast<std::size_t>(ChangeFiltrage->itemData(item).toInt()));
    if (!entree.Stream) {
        // a row deleted meanwhile (by another user) is reported, the view stays as it is
        try {
            // The store is not tested for null here: without one the list holds just entry 0,
            // whose stream is present from the start.
            entree.Stream = store_->Contenu(entree.ID);
        } catch (const EGridConfiguration& e) {
            foundation::Interaction().ShowMessage(e.what());
            return;
        }
    }
    StreamToFiltre(*entree.Stream);
}

void TCadreGrilleArDeLaCustom::SetFilterDefaut(const std::string& NomFiltre)
{
    const int item = ChangeFiltrage->findText(QString::fromStdString(NomFiltre), Qt::MatchExactly);
    // An unknown name leaves both the chosen item and the view as they are.
    if (item >= 0) {
        ChangeFiltrage->setCurrentIndex(item);
        ChangeFiltrageChange();
    }
}

std::string TCadreGrilleArDeLaCustom::GetFilterName() const
{
    // Item 0 is the "no filter" line, so it gives an empty name, as does a box without a current
    // item.
    return ChangeFiltrage->currentIndex() > 0 ? ChangeFiltrage->currentText().toStdString() : std::string();
}

void TCadreGrilleArDeLaCustom::RechargeOuverture()
{
    // Entry 0 has its stream in memory, so this works without asking the store.
    ChangeFiltrage->setCurrentIndex(0);
    ChangeFiltrageChange();
}

void TCadreGrilleArDeLaCustom::SauveFiltre()
{
    if (FBase == nullptr || !store_) {
        return;
    }
    int place = 0;
    int typeBase = 0;
    std::string nom;
    if (!AfficheSauve(*FBase, place, typeBase, nom)) {
        return;
    }
    try {
        // The question about replacing is passed as a function, which leaves it to the store to
        // ask it. The stream saved is the view as it stands once the dialog has been accepted.
        store_->Sauve(static_cast<GridConfigurationPlace>(place), typeBase, nom, CopyFiltreToStream(),
                      [] { return Confirme("Ce filtre existe dejà voulez-vous le remplacer ?"); });
    } catch (const EGridConfiguration& e) {
        foundation::Interaction().ShowMessage(e.what());
        return;
    }
    // The list is reread so that the saved configuration appears with its stored identifier; the
    // box goes back to item 0.
    InitListeFiltre();
}

void TCadreGrilleArDeLaCustom::EffaceFiltre()
{
    const int item = ChangeFiltrage->currentIndex();
    if (item <= 0 || !store_) {
        foundation::Interaction().ShowMessage("Selectionnez le filtre à effacer");
        return;
    }
    const auto& entree =
        fArrayOfStreamFiltre.at(static_cast<std::size_t>(ChangeFiltrage->itemData(item).toInt()));
    const std::string nom = ChangeFiltrage->currentText().toStdString();
    try {
        // Configurations of the reference kind may be removed by the assistance alone. Throwing
        // here sends the refusal through the same message as a failure of the store, before the
        // user is asked to confirm.
        if (GridConfigurationStore::IsReference(entree.ID) && !FBase->IsMembreAssistance()) {
            throw EGridConfiguration(
                "Les configurations proposées par l'assistance ne peuvent être supprimés que par elle");
        }
        if (!Confirme("Vous allez-vous effacer la configuration :\n\"" + nom +
                      "\"\n voulez-vous continuer?")) {
            return;
        }
        store_->Efface(entree.ID);
    } catch (const EGridConfiguration& e) {
        foundation::Interaction().ShowMessage(e.what());
        return;
    }
    // Rebuilding replaces the entries, so the reference taken above must not be used after this
    // call.
    InitListeFiltre();
}

void TCadreGrilleArDeLaCustom::FlipFlop()
{
    // isVisibleTo(this) ignores whether the frame itself is on screen, so the switch also works
    // before the window is shown. From the opening state the thin button is hidden: barre becomes
    // true, the button appears and the panel goes.
    const bool barre = !ButtonFlipFlop2->isVisibleTo(this);
    ButtonFlipFlop2->setVisible(barre);
    PanelFiltre->setVisible(!barre);
}

bool TCadreGrilleArDeLaCustom::ExportToFile(const std::string& FileName, const std::string& Extension)
{
    // The missing base is refused before the purpose is asked, since the record would have no
    // audit trail to go to.
    if (FBase == nullptr) {
        throw EGridConfiguration("Aucune base ouverte : l'export ne peut pas être suivi");
    }
    const auto* user = FBase->Utilisateur();
    const TExporteur exporteur{user != nullptr ? user->LogonName : std::string(),
                               user != nullptr ? user->SUID : std::string()};
    const auto fait =
        ExporteAvecSuivi(*this, fNomVueRGPD, exporteur, FileName, Extension, [this](const std::string& json) {
            FBase->PisteAuditDataset().DataExportRGPD(OrigineExport(FConfiguration), json, "");
        });
    // a cancelled purpose is the user's choice, not an unsupported format
    return fait.value_or(true);
}

} // namespace ardela::ui
