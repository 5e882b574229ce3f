/*
 * Draws a grid of records whose rows are marked as archived, deleted or in error, and decides by a
 * default filter which of them are shown. A kind picks a row of a fixed table, which sets the
 * initial columns, the key, the three mark fields, the options and the lookup columns. Options and
 * the two "Afficher" actions feed FiltreDefaut, and UpdateInternalFilter puts the result on the
 * dataset. The same mark fields and actions feed StyleDeLigne, which the item delegate asks while
 * painting. The mark field names must therefore be set before a filter or a style can depend on
 * them.
 */
#include "ui/widgets/cadre_grille_ardela_fc.h"

#include "data/datasets/qd_memory_table.h"
#include "foundation/core/scope_guard.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/text/text_extract.h"
#include "session/base/base.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/setting_base.h"
#include "session/rights/verif_droit.h"

#include <QAction>
#include <QColor>
#include <QItemSelectionModel>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTableView>

#include <array>

namespace ardela::ui {

using foundation::Value;

namespace {

using O = TGrilleOption;
using K = TGrilleConfiguration;

constexpr const char* kArchive = "Archive";
constexpr const char* kErreur = "StatusErreur";
constexpr const char* kStatus = "Status";
// Like the other numbers beside the field names of the table, this is the series
// AppliqueConfiguration passes to GetConstanteDataSet to fill the lookup column.
constexpr int kSecteur = 13;

// One row per kind, in the order of the kinds.
const std::array<TConfigurationGrille, 20>& Configurations()
{
    // The row is found by the number of the kind, so a kind inserted in the enum needs its row at
    // the same place. A row too few still compiles and leaves the last one default-built. In a
    // row, std::nullopt for the columns or "" for the key leaves the grid's present value alone,
    // whereas "" for a mark field clears that mark.
    static const std::array<TConfigurationGrille, 20> table = {{
        /* gcNone */ {},
        /* gcPersonne */
        {std::nullopt, "", {{"Sexe", 14}, {"Secteur", kSecteur}}, kArchive, "", kErreur, TGrilleOptionSet{}},
        /* gcFamille */
        {std::nullopt, "", {{"Secteur", kSecteur}}, kArchive, "", kErreur, TGrilleOptionSet{}},
        /* gcCompta */
        {std::nullopt,
         "",
         {{"formedon", 1}, {"naturedon", 2}, {"Status", 11}, {"Secteur", kSecteur}},
         "",
         kStatus,
         kErreur,
         TGrilleOptionSet{O::goSupprime}},
        /* gcMultiligne */
        {std::nullopt,
         "",
         {{"TypeMultiligne", 12}, {"Status", 11}, {"Secteur", kSecteur}},
         "",
         kStatus,
         kErreur,
         TGrilleOptionSet{O::goSupprime}},
        /* gcPointage */
        {std::nullopt,
         "",
         {{"Journal", 5}, {"Status", 11}, {"Secteur", kSecteur}},
         "",
         kStatus,
         "",
         TGrilleOptionSet{}},
        /* gcPlan */ {std::nullopt, "Numero", {{"Secteur", kSecteur}}, "", "", "", TGrilleOptionSet{}},
        /* gcGroupe */ {std::nullopt, "", {{"Secteur", kSecteur}}, "", "", "", TGrilleOptionSet{}},
        /* gcMailing */ {std::nullopt, "", {{"Secteur", kSecteur}}, "", "", "", TGrilleOptionSet{}},
        /* gcEcriture */
        {std::nullopt,
         "Numero",
         {{"FormeDon", 1}, {"NatureDon", 2}, {"Status", 11}, {"Secteur", kSecteur}, {"Adherent", 16}},
         "",
         "",
         "",
         TGrilleOptionSet{}},
        /* gcDefaultCompta */ {"ID", "ID", {}, "", "", "", TGrilleOptionSet{}},
        /* gcDefaultFichier */ {"ID", "ID", {}, "", "", "", TGrilleOptionSet{}},
        /* gcLoGMessageGeneration */
        {"Numero,Libelle,Erreur", "IDReference", {}, "", "", kErreur, TGrilleOptionSet{}},
        /* gcGroupeMembre */
        {std::nullopt,
         "",
         {{"Sexe", 14}, {"Secteur", kSecteur}},
         kArchive,
         "",
         kErreur,
         TGrilleOptionSet{O::goMailingTous}},
        /* gcPointeuse */ {"Jour,IdPersonne,idProjet,Value", "ID", {}, "", "", "", TGrilleOptionSet{}},
        /* gcTache */
        {"Titre,IDPersonneEmetteur,IDPersonneRealisateur,PourcentageRealise",
         "ID",
         {},
         "",
         "",
         "",
         TGrilleOptionSet{}},
        /* gcCerfa */
        {"ClasserSous,Intitule,CodePostal,Ville,MontantTotal,Fixe,Emis",
         "",
         {{"FormeDon", 1}, {"NatureDon", 2}},
         "",
         "",
         "",
         TGrilleOptionSet{}},
        /* gcDetailCerfa */
        {"DateOperation,Libelle,Montant",
         "ID",
         {{"FormeDon", 1}, {"NatureDon", 2}},
         "",
         "",
         "",
         TGrilleOptionSet{}},
        /* gcPrevisionnel */
        {"DateReference,Libelle,Periode",
         "ID",
         {{"Periode", 18}, {"Adherent", 16}},
         "",
         "",
         "",
         TGrilleOptionSet{}},
        /* gcMailingContact */ {"Email,Adresse,Envoye,Erreur", "", {}, "", "", kErreur, TGrilleOptionSet{}},
    }};
    return table;
}

// The clause gets its own parentheses so that an OR inside it stays together once joined. With "A
// = 1" already there, adding "B = 2" gives "A = 1 AND (B = 2)"; an empty filter becomes just "(B =
// 2)".
void Ajoute(std::string& filtre, const std::string& clause)
{
    filtre += (filtre.empty() ? "" : " AND ") + ("(" + clause + ")");
}

// Doubles the quotes inside the text so that they don't end the literal: l'an becomes 'l''an'.
std::string Quote(const std::string& texte)
{
    return "'" + foundation::ReplaceAll(texte, "'", "''") + "'";
}

// Paints each cell after the marks of its row.
class DelegueLignes : public QStyledItemDelegate {
public:
    // The grid is both the parent, which deletes the delegate, and the source of the styles, so
    // the reference stays valid as long as the delegate is used.
    explicit DelegueLignes(TCadreGrille_ArDeLaFC& grille) : QStyledItemDelegate(&grille), grille_(grille) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const TStyleLigne style = grille_.StyleDeLigne(index.row());
        // A selected cell keeps the selection's background, else a selected archived row could not
        // be told from the others. The strike-out and the text colour are set whether or not the
        // row is selected.
        if (style.Fond && !option->state.testFlag(QStyle::State_Selected)) {
            // QColor built from a QRgb ignores the alpha byte, so a plain 0xRRGGBB value gives an
            // opaque colour.
            option->backgroundBrush = QColor(QRgb(*style.Fond));
        }
        if (style.Barre) {
            option->font.setStrikeOut(true);
        }
        if (style.Texte) {
            option->palette.setColor(QPalette::Text, QColor(QRgb(*style.Texte)));
        }
    }

private:
    TCadreGrille_ArDeLaFC& grille_;
};

} // namespace

// The three marks are independent and can add up: with all marks on, a row of Status 1 and Erreur
// 3 is struck out and red. A mark counts only when its value has the expected kind, Boolean for
// Archive and Int64 for the two others; anything else, null included, leaves the row plain.
TStyleLigne StyleLigne(const TMarquesLigne& ligne, bool marqueArchive, bool marqueSupprime, bool marqueErreur,
                       std::uint32_t ArchiveColor)
{
    TStyleLigne style;
    if (marqueArchive && ligne.Archive.Kind() == foundation::ValueKind::Boolean &&
        ligne.Archive.ToBoolean()) {
        style.Fond = ArchiveColor;
    }
    // Gives nothing for a value that is not an Int64, so the comparisons below are simply false
    // and no conversion is tried.
    const auto entier = [](const Value& value) -> std::optional<std::int64_t> {
        if (value.Kind() != foundation::ValueKind::Int64) {
            return std::nullopt;
        }
        return value.ToInt64();
    };
    if (marqueSupprime && entier(ligne.Status) == 1) {
        style.Barre = true;
    }
    if (marqueErreur) {
        const auto niveau = entier(ligne.Erreur);
        // Level 2 is orange and level 3 red; other levels keep the normal text colour.
        if (niveau == 2) {
            style.Texte = 0xFF8000;
        } else if (niveau == 3) {
            style.Texte = 0xFF0000;
        }
    }
    return style;
}

// The reference points into a static table and stays valid for the whole run. A kind without a row
// makes at() throw std::out_of_range.
const TConfigurationGrille& ConfigurationGrille(TGrilleConfiguration kind)
{
    return Configurations().at(static_cast<std::size_t>(kind));
}

// Each option hides its rows until the matching Show flag is on; without the option nothing is
// added, whatever the flag. With goSupprime alone, the field Status, ShowSupprime false and no
// starting filter, the result is "((Status <> 1))", the outer parentheses coming from Ajoute. An
// option set here needs a non-empty field name.
std::string FiltreDefaut(std::string filtre, TGrilleOptionSet options, const std::string& ArchiveChamp,
                         bool ShowArchive, const std::string& StatusChamp, bool ShowSupprime)
{
    if (options.Contains(O::goArchivage) && !ShowArchive) {
        Ajoute(filtre, "(" + ArchiveChamp + " <> 1)");
    }
    if (options.Contains(O::goSupprime) && !ShowSupprime) {
        Ajoute(filtre, "(" + StatusChamp + " <> 1)");
    }
    return filtre;
}

// Keys are quoted as text whatever the type of the field: the keys 12 and 15 on ID give "ID IN
// ('12','15')".
std::string FiltreCles(const std::string& KeyFieldNames, const std::vector<std::string>& cles)
{
    std::string liste;
    for (const auto& cle : cles) {
        liste += (liste.empty() ? "" : ",") + Quote(cle);
    }
    return KeyFieldNames + " IN (" + liste + ")";
}

// Intitule replaces the name only when nom is null, not when it is an empty text. "Durand" with
// the first name "Marie" gives "Marie Durand"; without a first name the name stands alone, with no
// leading space.
std::string NomLigne(const Value& nom, const Value& Intitule, const Value& Prenom)
{
    const std::string nomTexte = nom.IsNull() ? Intitule.ToTextOr("") : nom.ToTextOr("");
    const std::string prenom = Prenom.ToTextOr("");
    return prenom.empty() ? nomTexte : prenom + " " + nomTexte;
}

TCadreGrille_ArDeLaFC::TCadreGrille_ArDeLaFC(session::TBase* ABase, QWidget* AOwner)
    : TCadreGrilleArDeLaCustom(ABase, AOwner)
{
    ActionAjouteMailingCourant = new QAction(this);
    ActionAjouteMailingTous = new QAction(QStringLiteral("Les ajouter tous à un mailing"), this);
    ActionSendMailCourant = new QAction(QStringLiteral("Envoyer un email"), this);
    // The actions stay hidden until SetOptions shows those the options ask for. They belong to the
    // grid, since adding an action to a menu does not pass its ownership.
    for (QAction* action : {ActionAjouteMailingCourant, ActionAjouteMailingTous, ActionSendMailCourant}) {
        action->setVisible(false);
        PopupMenu1->addAction(action);
    }
    // The callback is read from the member at the click, not now, so a screen may assign it after
    // construction.
    connect(ActionAjouteMailingCourant, &QAction::triggered, this,
            [this] { Mailing(OnAddOneMailing, "TCadreGrille_ArDeLaFC.ActionAjouteMailingCourantExecute"); });
    connect(ActionAjouteMailingTous, &QAction::triggered, this,
            [this] { Mailing(OnAddManyMailing, "TCadreGrille_ArDeLaFC.ActionAjouteMailingTousExecute"); });
    connect(ActionSendMailCourant, &QAction::triggered, this, [this] {
        if (OnSendMail) {
            OnSendMail(*this);
        }
    });
    PopupMenu1->addSeparator();
    ActionShowSupprime = new QAction(QStringLiteral("Afficher les éléments supprimés"), this);
    ActionShowArchiver = new QAction(QStringLiteral("Afficher les éléments archivés"), this);
    for (QAction* action : {ActionShowSupprime, ActionShowArchiver}) {
        action->setCheckable(true);
        action->setVisible(false);
        PopupMenu1->addAction(action);
    }
    // The view does not take ownership of an item delegate; this one is deleted as a child of the
    // grid.
    DBView()->setItemDelegate(new DelegueLignes(*this));
    // This follows the selection model the view has now. Giving the view another model would
    // create a new selection model, and the connection would have to be made again.
    connect(DBView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { MiseAJourActions(); });
    // A model reset clears the selection without emitting selectionChanged, so the actions need
    // this second signal to stay in step.
    connect(&Model(), &QAbstractItemModel::modelReset, this, [this] { MiseAJourActions(); });
    MiseAJourActions();
    // Connected to triggered rather than toggled: setChecked does not emit it, so the setters and
    // the undoing of a refused click don't run these handlers again.
    connect(ActionShowArchiver, &QAction::triggered, this, [this] { ActionShowArchiverExecute(); });
    connect(ActionShowSupprime, &QAction::triggered, this, [this] {
        if (!FStatusChamp.empty()) {
            Refiltre();
        }
    });
}

void TCadreGrille_ArDeLaFC::Connect(const std::string& Nomtable, data::TQDCustomDataSet* Table,
                                    const std::string& IniStore, bool InitField_DisplayLabel)
{
    InternalConnect(Nomtable, Table, IniStore, InitField_DisplayLabel);
}

// The base class must take the dataset first, because UpdateInternalFilter works on what DataSet()
// returns. The new dataset thus gets the default filter at once, and a null one is left at that.
void TCadreGrille_ArDeLaFC::SetDataset(data::TQDCustomDataSet* Value)
{
    TCadreGrilleArDeLaCustom::SetDataset(Value);
    UpdateInternalFilter();
}

// Common path of the two mailing actions: without a base or without the dfMailing right the
// callback is not called. The origin names the calling action for the rights test.
void TCadreGrille_ArDeLaFC::Mailing(const TNotifyEvent& event, const char* origine)
{
    if (Base() == nullptr ||
        !session::TVerifDroit::TestDroitFichier(*Base(), data::TDroitsFichier{data::TDroitFichier::dfMailing},
                                                origine, true)) {
        return;
    }
    if (event) {
        event(*this);
    }
}

// Enabling depends on the selection, but the label names the focused row, which can be another
// one. Without a name to show, the label falls back to the general wording.
void TCadreGrille_ArDeLaFC::MiseAJourActions()
{
    const bool selection = SelectedCount() > 0;
    for (QAction* action : {ActionAjouteMailingCourant, ActionAjouteMailingTous}) {
        action->setEnabled(selection);
    }
    const std::string nom = NomCourant();
    ActionAjouteMailingCourant->setText(QString::fromStdString(
        nom.empty() ? "Ajouter à un mailing" : "Ajouter \"" + nom + "\" à un mailing"));
}

// Only the visibility of the actions changes here. GetDefaultFilter reads the options too, so they
// reach the rows the next time the filter is rebuilt.
void TCadreGrille_ArDeLaFC::SetOptions(TGrilleOptionSet value)
{
    FOptions = value;
    ActionAjouteMailingCourant->setVisible(FOptions.Contains(O::goMailing));
    ActionAjouteMailingTous->setVisible(FOptions.Contains(O::goMailingTous));
    ActionSendMailCourant->setVisible(FOptions.Contains(O::goSendMail));
    ActionShowArchiver->setVisible(FOptions.Contains(O::goArchivage));
    ActionShowSupprime->setVisible(FOptions.Contains(O::goSupprime));
}

bool TCadreGrille_ArDeLaFC::ShowArchive() const
{
    return ActionShowArchiver->isChecked();
}

// The mark does not emit triggered when set from code, so the refiltering is done here and
// OnShowArchiveChange is not called. A user without the right gets false even when true is asked;
// ShowArchive() tells what was kept.
void TCadreGrille_ArDeLaFC::SetShowArchive(bool value)
{
    // a screen never shows archives to a user who may not see them
    ActionShowArchiver->setChecked(value && PeutVoirArchives());
    if (!FArchiveChamp.empty()) {
        Refiltre();
    }
}

bool TCadreGrille_ArDeLaFC::ShowSupprime() const
{
    return ActionShowSupprime->isChecked();
}

void TCadreGrille_ArDeLaFC::SetShowSupprime(bool value)
{
    ActionShowSupprime->setChecked(value);
    if (!FStatusChamp.empty()) {
        Refiltre();
    }
}

void TCadreGrille_ArDeLaFC::ActionShowArchiverExecute()
{
    // the action has already toggled its mark: a refusal puts it back
    const bool voulu = ActionShowArchiver->isChecked();
    if (Base() == nullptr || !session::TVerifDroit::TestDroitFichier(
                                 *Base(), data::TDroitsFichier{data::TDroitFichier::dfVoirArchive},
                                 "TCadreGrille_ArDeLaFC.ActionShowArchiverExecute", true)) {
        // Restoring the mark keeps ShowArchive(), and with it the filter and the row styles, equal
        // to what is shown.
        ActionShowArchiver->setChecked(!voulu);
        return;
    }
    if (!FArchiveChamp.empty() && DataSet() != nullptr) {
        // The rows are refiltered before the callback, so a listener already sees the new set. The
        // callback runs for the menu action only, not for SetShowArchive.
        Refiltre();
        if (OnShowArchiveChange) {
            OnShowArchiveChange(*this);
        }
    }
}

bool TCadreGrille_ArDeLaFC::PeutVoirArchives() const
{
    return Base() != nullptr &&
           Base()->ContexteUtilisateur().Droits().DroitsFichier.Contains(data::TDroitFichier::dfVoirArchive);
}

// Called by the delegate for the cells it paints, with the row as the view counts it. RecordIndex
// turns it into the dataset's index, as filtering or sorting can make the two differ. Outside the
// browse state, or for a row out of range, the cell is painted plain.
TStyleLigne TCadreGrille_ArDeLaFC::StyleDeLigne(int viewRow) const
{
    const data::TQDCustomDataSet* dataSet = DataSet();
    if (dataSet == nullptr || dataSet->State() != data::TDataSetState::dsBrowse || viewRow < 0 ||
        viewRow >= RecordFilterCount()) {
        return {};
    }
    const int record = Model().RecordIndex(viewRow);
    // A mark whose field is unnamed or absent from the dataset yields a default Value, so one
    // configuration can serve datasets that lack some of the fields.
    const auto valeur = [&](const std::string& champ) {
        return !champ.empty() && dataSet->FindField(champ) >= 0 ? FieldValueIndex(record, champ) : Value();
    };
    return StyleLigne({valeur(FArchiveChamp), valeur(FStatusChamp), valeur(FErreurChamp)},
                      !FArchiveChamp.empty() && ShowArchive(), !FStatusChamp.empty() && ShowSupprime(),
                      !FErreurChamp.empty(), FArchiveColor);
}

// Searches only the rows now shown, comparing keys as text, and stops at the first match. The
// focus must move before SelectFocuced, which selects the focused row; clearing in between leaves
// that row as the whole selection.
bool TCadreGrille_ArDeLaFC::Localise(const std::string& cle)
{
    for (int row = 0; row < RecordFilterCount(); ++row) {
        if (FieldValueIndex(Model().RecordIndex(row), KeyFieldNames()).ToTextOr("") == cle) {
            SetFocusedRowIndex(row);
            SelectedClear();
            SelectFocuced();
            return true;
        }
    }
    return false;
}

// Widens the search step by step: the rows shown, then with archives, then after DeFiltre, then
// with both. It stops at the first success and leaves the grid as that step made it, so a record
// found among the archives stays visible with archives shown. Empty keys and "0" are refused
// before anything is changed.
bool TCadreGrille_ArDeLaFC::AllerAIndex(const foundation::Value& Numero)
{
    const std::string cle = Numero.ToTextOr("");
    if (cle.empty() || cle == "0") {
        return false;
    }
    try {
        if (Localise(cle)) {
            return true;
        }
        // Without an archive field or the right to see archives, both archive steps are skipped,
        // and the search is only repeated after DeFiltre.
        const bool archives = !FArchiveChamp.empty() && PeutVoirArchives();
        if (archives) {
            SetShowArchive(true);
            if (Localise(cle)) {
                return true;
            }
            // When the view has a filter, archives are hidden again so that the next attempt
            // changes the filter alone. Otherwise they stay on for that attempt.
            if (Filtered()) {
                SetShowArchive(false);
            }
        }
        DeFiltre();
        if (Localise(cle)) {
            return true;
        }
        if (archives) {
            SetShowArchive(true);
            if (Localise(cle)) {
                return true;
            }
            SetShowArchive(false);
        }
    } catch (const foundation::Error& e) {
        // A foundation::Error counts as "not found" and is only logged; other exceptions go on to
        // the caller.
        foundation::LogDebug("TCadreGrille_ArDeLaFC.AllerAIndex %", {Value(std::string(e.what()))});
    }
    return false;
}

void TCadreGrille_ArDeLaFC::Refiltre()
{
    if (DataSet() != nullptr) {
        UpdateInternalFilter();
    }
}

// The base class writes its part first and the archive and deleted clauses are joined to it with
// AND, so they narrow that filter and never replace it.
void TCadreGrille_ArDeLaFC::GetDefaultFilter(std::string& Filter)
{
    TCadreGrilleArDeLaCustom::GetDefaultFilter(Filter);
    Filter = FiltreDefaut(Filter, FOptions, FArchiveChamp, ShowArchive(), FStatusChamp, ShowSupprime());
}

void TCadreGrille_ArDeLaFC::UpdateInternalFilter()
{
    data::TQDCustomDataSet* dataSet = DataSet();
    if (dataSet == nullptr) {
        return;
    }
    std::string filtre;
    GetDefaultFilter(filtre);
    // The same text means nothing to do, which spares a refresh when a setter is called with the
    // value already in force.
    if (filtre == dataSet->Filter()) {
        return;
    }
    {
        dataSet->BeginUpdate();
        // The guard closes the update even if SetFilter throws. The inner block makes it run
        // before the model is refreshed, so the refresh does not fall inside the update.
        const foundation::ScopeGuard fin([dataSet] { dataSet->EndUpdate(); });
        dataSet->SetFilter(filtre);
        // An empty filter also switches filtering off, so that the dataset shows its rows again.
        dataSet->SetFiltered(!filtre.empty());
    }
    // a dataset tells its views of new rows, not of a new filter
    Model().Refresh();
}

// Joins the view's own filter to the default one, each in parentheses so that an OR in either
// stays inside it. With one of them empty the other is returned as it is, and with both empty the
// result is empty.
std::string TCadreGrille_ArDeLaFC::GetFilter() const
{
    const std::string vue = TCadreGrilleArDeLaCustom::GetFilter();
    std::string defaut;
    // GetDefaultFilter is not const; the part added by this class only reads members, and the
    // result goes to a local string.
    const_cast<TCadreGrille_ArDeLaFC*>(this)->GetDefaultFilter(defaut);
    if (!vue.empty() && !defaut.empty()) {
        return "(" + vue + ") AND (" + defaut + ")";
    }
    return vue.empty() ? defaut : vue;
}

// Describes the rows shown by listing their keys instead of by conditions. The result is thus a
// snapshot: rows that appear later are not in it, and its length grows with the number of rows.
std::string TCadreGrille_ArDeLaFC::GetFilterClean() const
{
    std::vector<std::string> cles;
    for (int row = 0; row < RecordFilterCount(); ++row) {
        cles.push_back(FieldValueIndex(Model().RecordIndex(row), KeyFieldNames()).ToTextOr(""));
    }
    return FiltreCles(KeyFieldNames(), cles);
}

// Takes the sorted columns in the order of CurrentColumns(), which thus sets their priority. The
// sign gives the direction: Nom at 1 then Montant at -1 gives "Nom ASC, Montant DESC", and 0
// leaves a column out.
std::string TCadreGrille_ArDeLaFC::GetOrder() const
{
    std::string ordre;
    for (const auto& column : CurrentColumns()) {
        if (column.SortOrder != 0) {
            ordre +=
                (ordre.empty() ? "" : ", ") + column.FieldName + (column.SortOrder > 0 ? " ASC" : " DESC");
        }
    }
    return ordre;
}

std::string TCadreGrille_ArDeLaFC::NomCourant() const
{
    // This is already a record index, so it goes to FieldValueIndex without the RecordIndex
    // conversion that view rows need. A negative one means no focused record and gives an empty
    // name.
    const int row = FocusedRecordIndex();
    if (row < 0) {
        return {};
    }
    const auto champ = [&](const char* nom) {
        // A missing field counts as null, which lets NomLigne fall back to Intitule for datasets
        // that have no nom.
        return DataSet() != nullptr && DataSet()->FindField(nom) >= 0 ? FieldValueIndex(row, nom)
                                                                      : Value::Null();
    };
    return NomLigne(champ("nom"), champ("Intitule"), champ("Prenom"));
}

void TCadreGrille_ArDeLaFC::AppliqueConfiguration(TGrilleConfiguration value)
{
    // Applying the present kind again does nothing; otherwise its lookup columns would be added a
    // second time.
    if (value == Configuration()) {
        return;
    }
    TCadreGrilleArDeLaCustom::AppliqueConfiguration(value);
    const TConfigurationGrille& configuration = ConfigurationGrille(value);
    if (configuration.ChampsInitiaux) {
        SetChampsInitiaux(*configuration.ChampsInitiaux);
    }
    if (!configuration.KeyFieldNames.empty()) {
        SetKeyFieldNames(configuration.KeyFieldNames);
    }
    // gcNone keeps the mark fields already set, while any other kind replaces all three, with
    // empty names where it has no such mark.
    if (value != TGrilleConfiguration::gcNone) {
        FArchiveChamp = configuration.ArchiveChamp;
        FStatusChamp = configuration.StatusChamp;
        FErreurChamp = configuration.ErreurChamp;
    }
    if (configuration.Options) {
        SetOptions(*configuration.Options);
    }
    session::TSettingBase* setting = Base() != nullptr ? Base()->BaseParametrageServeur() : nullptr;
    // The lookups need the server's settings. Without a base or those settings the rest of the
    // configuration still holds, and the grid just has no lookup columns.
    if (setting == nullptr) {
        return;
    }
    for (const auto& [champ, serie] : configuration.Lookups) {
        // The dataset is stored in lookups_ first, because AddLookupField receives it by
        // reference.
        lookups_.push_back(setting->GetConstanteDataSet(serie));
        AddLookupField(champ, *lookups_.back());
    }
}

} // namespace ardela::ui
