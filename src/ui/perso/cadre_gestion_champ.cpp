/*
 * Turns stored field definitions into form panels, with a label and usually a data-bound editor
 * for each field, and lets the user drag those controls about in a design mode.
 * TEnsemble_CadreGestionChamp creates one TCadreGestionChamp per screen name and owns the two
 * structures they share: fTableObjet, indexed by panel then element number, and a memory table
 * that maps a definition ID to that pair. Loading fills both; the set then links fields whose
 * enabled state depends on another field's check box or list. Mouse events reach a panel through
 * its event filter, which moves the controls. Unloading must come while the connection and the
 * shared structures are still alive, because it can write positions and then destroys the
 * controls.
 */
#include "ui/perso/cadre_gestion_champ.h"

#include "data/datasets/edit_guard.h"
#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/scope_guard.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"
#include "session/reference/table_format.h"
#include "ui/foundation/run_handler.h"
#include "ui/perso/perso_editeurs.h"
#include "ui/widgets/db_currency_calc_edit.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace ardela::ui {

namespace {

using data::TFieldType;

// Property holding the element number on both the label and the editor. ElementDe and
// ChangeCheckValue read it back to get from a widget to its element.
constexpr const char* kTag = "tag";
// Lower bound for stored sizes at load and for sizes reached by dragging, so that a control always
// keeps an area the mouse can grab.
constexpr int kTailleMin = 10;

// The types a panel shows.
bool TypeAffiche(TFieldType type)
{
    // ChargeChamp drops fields of other types. Being listed does not guarantee an editor:
    // CreeEditeur returns null for ftFixedChar, and for ftMemo when the definition's Memo is
    // filled.
    static constexpr std::array kTypes{
        TFieldType::ftString,  TFieldType::ftSmallint, TFieldType::ftInteger,  TFieldType::ftWord,
        TFieldType::ftBoolean, TFieldType::ftFloat,    TFieldType::ftCurrency, TFieldType::ftDate,
        TFieldType::ftTime,    TFieldType::ftDateTime, TFieldType::ftMemo,     TFieldType::ftFixedChar};
    return std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end();
}

// DataType holds the numeric value of the enum, so the cast only works while the stored numbers
// and TFieldType agree.
TFieldType TypeDe(const data::TSQLTableFormat& definition)
{
    return static_cast<TFieldType>(definition.DataType);
}

// The editor's size before any is stored.
QSize TailleDefaut(const data::TSQLTableFormat& definition)
{
    // Sizes are in storage units, not pixels; ChargeChamp passes them through Ecran.
    switch (TypeDe(definition)) {
    case TFieldType::ftBoolean:
        return {15, 21};
    case TFieldType::ftMemo:
        return {250, 63};
    default:
        return {150, 21};
    }
}

// A widget without the property gives 0, which is no valid element number since elements are
// counted from 1.
int Tag(const QWidget& controle)
{
    return controle.property(kTag).toInt();
}

// The window system's sizing-edge number under the point: 1 left, 2 right, 3 top, 6 bottom and
// their sums for the corners; 0 inside.
int Sens(const QWidget& controle, QPoint point)
{
    // The numbers add up at the corners. For a 150 by 21 editor, point (1, 1) gives 1 + 3 = 4, top
    // left, and point (148, 18) gives 2 + 6 = 8, bottom right.
    int sens = 0;
    if (point.x() < 3) {
        sens += 1;
    }
    if (point.y() < 3) {
        sens += 3;
    }
    // The right and bottom zones are 6 pixels deep against 3 for the left and top. On a control of
    // kTailleMin pixels the left zone covers x 0 to 2 and the right one x 4 to 9, so they never
    // overlap; an overlap would add up to 3, the number for the top.
    if (controle.width() - point.x() <= 6) {
        sens += 2;
    }
    if (controle.height() - point.y() <= 6) {
        sens += 6;
    }
    return sens;
}

// Corners 4 and 8 lie on the same diagonal, as do 5 and 7, hence the shared cursors. The default
// serves 0, where a drag moves the control instead of resizing it.
Qt::CursorShape CurseurDe(int sens)
{
    switch (sens) {
    case 3:
    case 6:
        return Qt::SizeVerCursor;
    case 1:
    case 2:
        return Qt::SizeHorCursor;
    case 4:
    case 8:
        return Qt::SizeFDiagCursor;
    case 5:
    case 7:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::SizeAllCursor;
    }
}

// Works from the geometry at the start of the drag and the total offset since then, so repeated
// calls during one drag do not accumulate.
QRect Redimensionne(QRect depart, int sens, QPoint ecart)
{
    QRect r = depart;
    // Moving the left edge leaves the right one in place. With left 100 and width 150, right is
    // 249, so an offset of +200 is held at 239 instead of 300; the control stops shrinking rather
    // than being pushed along. The top edge works the same way.
    if (sens == 1 || sens == 4 || sens == 7) {
        r.setLeft(std::min(depart.left() + ecart.x(), depart.right() - kTailleMin));
    }
    // Dragging the right edge changes the width alone: 150 with an offset of -200 gives
    // kTailleMin, never a negative width.
    if (sens == 2 || sens == 5 || sens == 8) {
        r.setWidth(std::max(kTailleMin, depart.width() + ecart.x()));
    }
    if (sens == 3 || sens == 4 || sens == 5) {
        r.setTop(std::min(depart.top() + ecart.y(), depart.bottom() - kTailleMin));
    }
    if (sens == 6 || sens == 7 || sens == 8) {
        r.setHeight(std::max(kTailleMin, depart.height() + ecart.y()));
    }
    return r;
}

void Message(const std::string& texte, foundation::DialogType type)
{
    foundation::Interaction().MessageDialog({texte, type, foundation::kButtonsOk});
}

} // namespace

// Keeps references to the table and the element lists, which belong to the caller and must outlive
// the panel: its destructor still clears its own elements. No field is created here; that waits
// for ChargeChamp.
TCadreGestionChamp::TCadreGestionChamp(QWidget* AOwner, int numeroErgo,
                                       data::TQDMemoryTable& tableObjetTOTableFormatID,
                                       ArrayOfArrayTCadreGestionChampObj& tableObjet)
    : QFrame(AOwner), fTableObjet(tableObjet), fTableObjetTOTableFormatID(tableObjetTOTableFormatID),
      FNumeroErgo(numeroErgo)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    InfoVide = new QTextEdit(this);
    InfoVide->setReadOnly(true);
    InfoVide->hide();
    layout->addWidget(InfoVide);
    ScrollBox1 = new QScrollArea(this);
    contenu_ = new QWidget;
    ScrollBox1->setWidget(contenu_);
    layout->addWidget(ScrollBox1);

    PopupMenu1 = new QMenu(this);
    // An action group is exclusive by default, so checking one mode unchecks the other. ModeDesign
    // relies on this and reads PMDesigne alone.
    auto* modes = new QActionGroup(PopupMenu1);
    PMSaisie = PopupMenu1->addAction(QString::fromUtf8("Mode \"saisie\""));
    PMDesigne = PopupMenu1->addAction(QString::fromUtf8("Mode \"design\""));
    for (QAction* mode : {PMSaisie, PMDesigne}) {
        mode->setCheckable(true);
        modes->addAction(mode);
    }
    // setChecked does not emit triggered, so the starting mode is set without running
    // PMSaisieClick.
    PMSaisie->setChecked(true);
    toutrealigner1 = PopupMenu1->addAction(QString::fromUtf8("Tout réaligner"));
    connect(PMSaisie, &QAction::triggered, this, [this] { RunHandler([this] { PMSaisieClick(); }); });
    connect(PMDesigne, &QAction::triggered, this, [this] { RunHandler([this] { PMDesigneClick(); }); });
    connect(toutrealigner1, &QAction::triggered, this,
            [this] { RunHandler([this] { toutrealigner1Click(); }); });
    // Covers the empty areas of the panel. Right clicks on labels and editors are handled by
    // eventFilter, which applies the same popupActif_ condition.
    for (QWidget* zone : {static_cast<QWidget*>(this), contenu_}) {
        zone->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(zone, &QWidget::customContextMenuRequested, this, [this, zone](QPoint point) {
            if (popupActif_) {
                PopupMenu1Popup();
                PopupMenu1->popup(zone->mapToGlobal(point));
            }
        });
    }
}

TCadreGestionChamp::~TCadreGestionChamp()
{
    // The set outlives its panels' elements: it must not reach the controls that go with us.
    Elements().clear();
}

// The check mark of the menu action is the mode itself; there is no separate flag to keep in step.
bool TCadreGestionChamp::ModeDesign() const
{
    return PMDesigne->isChecked();
}

// Has to be called before ChargeChamp to take effect on the layout; otherwise ChargeChamp takes
// the widget's own logical resolution.
void TCadreGestionChamp::SetResolution(double dpiX, double dpiY)
{
    resolutionDonnee_ = true;
    dpiX_ = dpiX;
    dpiY_ = dpiY;
}

// Horizontal values use dpiX_ and vertical ones dpiY_. EcritPositions converts back with
// VersStockage using the same pairs, so both must keep the same axis for each value.
QRect TCadreGestionChamp::Ecran(int left, int top, int width, int height) const
{
    return {VersEcran(left, dpiX_), VersEcran(top, dpiY_), VersEcran(width, dpiX_), VersEcran(height, dpiY_)};
}

// Reads the definitions, filters them, then creates one numbered element for each one left.
// Returns false when no field remains, which the set uses to decide on the message for an empty
// base.
bool TCadreGestionChamp::ChargeChamp(data::TSQLRest& connection, const std::string& nomTable,
                                     const data::ClassDescriptor* tableFormatClass, bool zappeNumero,
                                     bool autoriseCompta, data::TQDCustomDataSet* dataSource)
{
    fModified = false;
    FSens = 0;
    FNbObjets = 0;
    FDataSource = dataSource;
    FConnection = &connection;
    if (!resolutionDonnee_) {
        dpiX_ = logicalDpiX();
        dpiY_ = logicalDpiY();
    }
    // Painting is suspended while the controls are created one by one; the guard switches it back
    // on when the method is left, by an exception too.
    ScrollBox1->setUpdatesEnabled(false);
    const foundation::ScopeGuard misesAJour([this] { ScrollBox1->setUpdatesEnabled(true); });
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    FFields = LitDefinitions(
        connection, tableFormatClass != nullptr ? *tableFormatClass : data::TSQLTableFormat::StaticClass(),
        nomTable, FNomErgo, zappeNumero);
    if (!autoriseCompta) {
        std::erase_if(FFields, [](const auto& definition) { return definition->Comptable; });
    }

    // Finds the first free line below the fields that already have a stored position. One with
    // TopObjet 100, TopLabel 104 and HeightObjet 21 gives 104 + 21 + 10 = 135, where the first
    // field without a position will start.
    int ligne = 10;
    for (const auto& definition : FFields) {
        if (definition->PositionInitialiser) {
            ligne = std::max(ligne, std::max(definition->TopObjet, definition->TopLabel) +
                                        definition->HeightObjet + 10);
        }
    }

    // Runs after the line calculation, so fields removed here still keep their stored space free.
    // A field stays only if the lowest bit of Droit is set, it has a display label, the dataset
    // has a column of that name and its type is shown. Without a dataset nothing stays.
    std::erase_if(FFields, [&](const auto& definition) {
        return (definition->Droit & 1) == 0 || definition->DisplayLabel.empty() || dataSource == nullptr ||
               dataSource->FindField(definition->FieldName) < 0 || !TypeAffiche(TypeDe(*definition));
    });

    // Slot 0 is an empty placeholder, so that an element's number is also its index. This is why
    // the loops over elements start at 1.
    Elements().assign(1, {});
    for (const auto& definition : FFields) {
        const int numero = ++FNbObjets;
        TCadreGestionChampObj element;
        element.fNumeroErgo = FNumeroErgo;
        // Points into FFields, which owns the definition. FFields must not be refilled or cleared
        // while elements still use it.
        element.field = definition.get();

        {
            // Records which panel and element number show this definition. The dependants column
            // starts empty and is filled by the set once all its panels are loaded.
            data::EditGuard ajout(fTableObjetTOTableFormatID, data::EditGuard::Mode::Append);
            fTableObjetTOTableFormatID.SetFieldValue("IdErgo", FNumeroErgo);
            fTableObjetTOTableFormatID.SetFieldValue("IdComposant", numero);
            fTableObjetTOTableFormatID.SetFieldValue("IdTableFormat", definition->ID);
            fTableObjetTOTableFormatID.SetFieldValue("IdTableFormatDependant", std::string());
            ajout.Post();
        }

        const std::string suffixe = definition->NomTable + definition->FieldName;
        element.Lab = new QLabel(QString::fromStdString(definition->DisplayLabel), contenu_);
        element.Lab->setObjectName(QString::fromStdString("Label" + suffixe));
        element.Lab->setToolTip(QString::fromStdString(definition->Commentaire));
        element.Lab->setFocusPolicy(Qt::NoFocus);
        element.Lab->setProperty(kTag, numero);
        element.Lab->installEventFilter(this);
        // Without a stored position the label takes a left column from 10 to 210 and the editor
        // starts at 220. Stored sizes are raised to kTailleMin first, so a width of 0 still gives
        // a visible control.
        element.Lab->setGeometry(definition->PositionInitialiser
                                     ? Ecran(definition->LeftLabel, definition->TopLabel,
                                             std::max(kTailleMin, definition->WidthLabel),
                                             std::max(kTailleMin, definition->HeightLabel))
                                     : Ecran(10, ligne, 200, 17));

        element.Obj = CreeEditeur(*definition, TypeDe(*definition));
        // A field of this type is shown as text alone, its label in bold.
        if (element.Obj == nullptr && TypeDe(*definition) == TFieldType::ftFixedChar) {
            QFont gras = element.Lab->font();
            gras.setBold(true);
            element.Lab->setFont(gras);
        }
        if (element.Obj != nullptr) {
            element.Obj->setParent(contenu_);
            element.Obj->setObjectName(QString::fromStdString("Data" + suffixe));
            element.Obj->setToolTip(QString::fromStdString(definition->Commentaire));
            element.Obj->setProperty(kTag, numero);
            element.Obj->setEnabled(!definition->NonModifiable);
            // The label has the same filter; together they let the panel intercept mouse and
            // keyboard events before the control handles them.
            element.Obj->installEventFilter(this);
            if (definition->PositionInitialiser) {
                element.Obj->setGeometry(Ecran(definition->LeftObjet, definition->TopObjet,
                                               std::max(kTailleMin, definition->WidthObjet),
                                               std::max(kTailleMin, definition->HeightObjet)));
            } else {
                const QSize taille = TailleDefaut(*definition);
                element.Obj->setGeometry(Ecran(220, ligne, taille.width(), taille.height()));
                // Advances by the height of the editor plus a gap of 10: a one-line editor at 135
                // puts the next field at 135 + 21 + 10 = 166, a memo at 135 + 63 + 10 = 208.
                ligne += taille.height() + 10;
            }
            LieEditeur(element, true);
        }
        Elements().push_back(element);
    }
    // The controls have absolute positions and no layout, so the content widget must be sized by
    // hand to their extent for the scroll area to reach them all.
    const QRect occupe = contenu_->childrenRect();
    contenu_->resize(occupe.right() + 10, occupe.bottom() + 10);
    return FNbObjets > 0;
}

// Returns an editor without a parent, which ChargeChamp then places in the content widget, or null
// when the field is to show its label only. FNbObjets must already hold the number of the element
// being built.
QWidget* TCadreGestionChamp::CreeEditeur(const data::TSQLTableFormat& definition, TFieldType type)
{
    const int numero = FNbObjets;
    // Captures the number and not an address: the element is still a local variable of ChargeChamp
    // and is copied into the list later. Only lists and check boxes are connected to this, since
    // they alone can govern other fields.
    const auto change = [this, numero] {
        if (fOnChangeCheckValue) {
            fOnChangeCheckValue(Elements()[static_cast<std::size_t>(numero)]);
        }
    };
    switch (type) {
    case TFieldType::ftString:
        // A filled Memo turns the text field into a list with one item per line. Their order
        // matters: ChangeCheckValue treats the last item as the one that enables dependent fields.
        if (definition.Memo.empty()) {
            return new DBLineEdit;
        } else {
            auto* liste = new TMDBComboBox;
            for (const std::string& ligne : LignesMemo(definition.Memo)) {
                liste->addItem(QString::fromStdString(ligne));
            }
            connect(liste, &TMDBComboBox::Change, this, change);
            return liste;
        }
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: {
        auto* nombre = new TDBCurrencyCalcEdit;
        // Whole numbers show no decimals and floats show one; a currency field keeps the editor's
        // own format.
        if (type == TFieldType::ftFloat) {
            nombre->SetDisplayFormat("0.0");
        } else if (type != TFieldType::ftCurrency) {
            nombre->SetDisplayFormat("0");
        }
        return nombre;
    }
    case TFieldType::ftBoolean: {
        auto* coche = new DBCheckBox;
        connect(coche, &DBCheckBox::Coche, this, change);
        return coche;
    }
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
        return new DBDateEdit;
    case TFieldType::ftMemo:
        return definition.Memo.empty() ? new DBMemo : nullptr;
    default:
        return nullptr;
    }
}

// Binds the editor to its column, or detaches it when lie is false by giving it a null source. Two
// casts are needed because the numeric editor is not reached through DBLienChamp; an element
// without an editor matches neither and is left alone.
void TCadreGestionChamp::LieEditeur(TCadreGestionChampObj& element, bool lie)
{
    data::TQDCustomDataSet* source = lie ? FDataSource : nullptr;
    if (auto* lien = dynamic_cast<DBLienChamp*>(element.Obj)) {
        lien->SetDataField(element.field->FieldName);
        lien->SetDataSource(source);
    } else if (auto* nombre = dynamic_cast<TDBCurrencyCalcEdit*>(element.Obj)) {
        nombre->SetDataField(element.field->FieldName);
        nombre->SetDataSource(source);
    }
}

// An element without an editor gets an empty rectangle, so comparing two of its places depends on
// the label only.
TCadreGestionChamp::TPlace TCadreGestionChamp::PlaceDe(const TCadreGestionChampObj& element) const
{
    return {element.Lab->geometry(), element.Obj != nullptr ? element.Obj->geometry() : QRect()};
}

// The number alone is not enough: the widget must also be the label or editor recorded under it.
// Null tells eventFilter to leave the event to normal handling.
TCadreGestionChampObj* TCadreGestionChamp::ElementDe(const QWidget& controle)
{
    const int numero = Tag(controle);
    if (numero < 1 || numero >= static_cast<int>(Elements().size())) {
        return nullptr;
    }
    TCadreGestionChampObj& element = Elements()[static_cast<std::size_t>(numero)];
    return (element.Lab == &controle || element.Obj == &controle) ? &element : nullptr;
}

// Mouse tracking delivers move events with no button held, which MouseMove1 needs to show the
// resize cursor while hovering over an edge.
void TCadreGestionChamp::Design(QWidget& controle, bool actif)
{
    controle.setCursor(actif ? Qt::SizeAllCursor : Qt::ArrowCursor);
    controle.setMouseTracking(actif);
    // The editor's own parts (the line of a date edit, …) let the mouse through to it.
    for (QWidget* partie : controle.findChildren<QWidget*>()) {
        partie->setAttribute(Qt::WA_TransparentForMouseEvents, actif);
    }
}

// FOnPopupMenu, when set, can refuse by returning false; the editors then stay linked to their
// data. Otherwise each editor is detached from the dataset for as long as the design mode lasts.
void TCadreGestionChamp::PMDesigneClick()
{
    if (FOnPopupMenu && !FOnPopupMenu()) {
        return;
    }
    fModified = true;
    if (!ModeDesign()) {
        placesDesign_.clear();
        for (std::size_t n = 1; n < Elements().size(); ++n) {
            placesDesign_[static_cast<int>(n)] = PlaceDe(Elements()[n]);
        }
    }
    PMDesigne->setChecked(true);
    for (std::size_t n = 1; n < Elements().size(); ++n) {
        TCadreGestionChampObj& element = Elements()[n];
        Design(*element.Lab, true);
        if (element.Obj != nullptr) {
            LieEditeur(element, false);
            if (auto* date = dynamic_cast<DBDateEdit*>(element.Obj)) {
                date->SetBouton(false);
            }
            // Enabled whatever the definition says, NonModifiable fields included; PMSaisieClick
            // puts the state back from the definition.
            element.Obj->setEnabled(true);
            Design(*element.Obj, true);
        }
    }
}

// Also called directly by ForceModeSaisie, so it has to work when the panel was never in design
// mode or has no elements. Any drag in progress is dropped before the editors are linked to the
// dataset again.
void TCadreGestionChamp::PMSaisieClick()
{
    FSens = 0;
    glisse_ = {};
    PMSaisie->setChecked(true);
    for (std::size_t n = 1; n < Elements().size(); ++n) {
        TCadreGestionChampObj& element = Elements()[n];
        Design(*element.Lab, false);
        if (element.Obj != nullptr) {
            LieEditeur(element, true);
            if (auto* date = dynamic_cast<DBDateEdit*>(element.Obj)) {
                date->SetBouton(true);
            }
            Design(*element.Obj, false);
            // NonModifiable alone decides here, replacing a state set earlier by ChangeCheckValue
            // or SetVerouille. RefreshEtatComposant works out the dependent fields again.
            element.Obj->setEnabled(!element.field->NonModifiable);
        }
    }
    EcritPositions();
}

// Compares each recorded place with the present geometry and updates only the definitions that
// differ. The keys of placesDesign_ are element numbers, so the element list must be the one the
// places were recorded from.
void TCadreGestionChamp::EcritPositions()
{
    if (!fModified || placesDesign_.empty() || FConnection == nullptr) {
        placesDesign_.clear();
        return;
    }
    // Limits the update to the position columns; the rest of the definition's row is not written.
    const std::vector<std::string> colonnes{"PositionInitialiser", "TopObjet",    "LeftObjet",
                                            "WidthObjet",          "HeightObjet", "TopLabel",
                                            "LeftLabel",           "WidthLabel",  "HeightLabel"};
    // All the moved fields go into one transaction. If an update throws, Commit is not reached and
    // placesDesign_ is kept.
    data::TScopedTransaction transaction(*FConnection);
    for (const auto& [numero, avant] : placesDesign_) {
        TCadreGestionChampObj& element = Elements()[static_cast<std::size_t>(numero)];
        const TPlace place = PlaceDe(element);
        if (place == avant) {
            continue;
        }
        data::TSQLTableFormat& definition = *element.field;
        // From now on ChargeChamp uses the stored coordinates for this field instead of giving it
        // a line in the default columns.
        definition.PositionInitialiser = true;
        if (element.Obj != nullptr) {
            definition.TopObjet = VersStockage(place.Objet.top(), dpiY_);
            definition.LeftObjet = VersStockage(place.Objet.left(), dpiX_);
            definition.WidthObjet = VersStockage(place.Objet.width(), dpiX_);
            definition.HeightObjet = VersStockage(place.Objet.height(), dpiY_);
        }
        definition.TopLabel = VersStockage(place.Label.top(), dpiY_);
        definition.LeftLabel = VersStockage(place.Label.left(), dpiX_);
        definition.WidthLabel = VersStockage(place.Label.width(), dpiX_);
        definition.HeightLabel = VersStockage(place.Label.height(), dpiY_);
        FConnection->Update(definition, colonnes);
    }
    transaction.Commit();
    // Makes a second call harmless: the set's destructor gets here through PMSaisieClick and again
    // through DeChargeChamp, and the latter then finds nothing to write.
    placesDesign_.clear();
}

// Moves the controls on screen only; nothing is written to the base here. It needs the design
// mode, the agreement of FOnPopupMenu and a confirmation.
void TCadreGestionChamp::toutrealigner1Click()
{
    if (!ModeDesign() || (FOnPopupMenu && !FOnPopupMenu())) {
        return;
    }
    const foundation::Answer reponse = foundation::Interaction().MessageDialog(
        {"Ce menu va re-initialiser la position de tous les composants de cette page,\ril n'y aura aucun "
         "moyen de revenir à votre pagination actuelle\rvoulez-vous continuer?",
         foundation::DialogType::Confirmation,
         foundation::ButtonSet{foundation::Button::Ok, foundation::Button::Cancel}});
    if (reponse != foundation::Answer::Ok) {
        return;
    }
    int ligne = 10;
    for (std::size_t n = 1; n < Elements().size(); ++n) {
        TCadreGestionChampObj& element = Elements()[n];
        element.Lab->setGeometry(Ecran(10, ligne, 200, 21));
        if (element.Obj != nullptr) {
            const TFieldType type = TypeDe(*element.field);
            if (type == TFieldType::ftMemo) {
                element.Obj->setGeometry(Ecran(220, ligne, 250, 63));
                ligne += 42;
            } else {
                element.Obj->setGeometry(Ecran(220, ligne, type == TFieldType::ftBoolean ? 15 : 150, 21));
            }
        }
        ligne += 31;
    }
}

// Has to run before each opening of the menu, as both places that open it do, because the mode may
// have changed since the last time.
void TCadreGestionChamp::PopupMenu1Popup()
{
    toutrealigner1->setEnabled(ModeDesign());
}

// Controls that are not elements of this panel go through untouched. For the others, returning
// true stops the event before the control sees it.
bool TCadreGestionChamp::eventFilter(QObject* watched, QEvent* event)
{
    auto* controle = qobject_cast<QWidget*>(watched);
    if (controle == nullptr || ElementDe(*controle) == nullptr) {
        return QFrame::eventFilter(watched, event);
    }
    // In entry mode an editor keeps its own context menu and only labels open this one. With the
    // popup switched off the event is still consumed, so no other menu appears in its place.
    if (event->type() == QEvent::ContextMenu &&
        (ModeDesign() || qobject_cast<QLabel*>(controle) != nullptr)) {
        if (popupActif_) {
            PopupMenu1Popup();
            PopupMenu1->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        }
        return true;
    }
    if (!ModeDesign()) {
        return QFrame::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        MouseDown1(*controle, *static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseMove:
        MouseMove1(*controle, *static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        glisse_ = {};
        return true;
    // Typing, double clicks and the wheel are swallowed in design mode, so an editor being placed
    // does not react to them.
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
        return true;
    default:
        return QFrame::eventFilter(watched, event);
    }
}

// Has two roles: without a drag it only updates the cursor for the edge under the mouse; with one
// it applies the offset since the button went down.
void TCadreGestionChamp::MouseMove1(QWidget& controle, QMouseEvent& event)
{
    if (glisse_.Controle == nullptr) {
        // Labels are never resized: only an editor shows the edges.
        const bool editeur = qobject_cast<QLabel*>(&controle) == nullptr;
        FSens = editeur ? Sens(controle, event.position().toPoint()) : 0;
        controle.setCursor(CurseurDe(FSens));
        return;
    }
    // The button can be released without this control seeing the event; the drag then ends at the
    // next move.
    if ((event.buttons() & Qt::LeftButton) == 0) {
        glisse_ = {};
        return;
    }
    // Global coordinates are needed because the control itself moves under the mouse, which would
    // shift local ones. Pressed at (500, 300) and now at (520, 310), the offset is (20, 10), and a
    // label that started at (10, 10) goes to (30, 20).
    const QPoint ecart = event.globalPosition().toPoint() - glisse_.Depart;
    TCadreGestionChampObj& element = *glisse_.Element;
    if (glisse_.Ensemble) {
        element.Lab->setGeometry(glisse_.LabelDepart.translated(ecart));
        if (element.Obj != nullptr) {
            element.Obj->setGeometry(glisse_.ObjetDepart.translated(ecart));
        }
    } else if (glisse_.Sens == 0) {
        const QRect depart = glisse_.Controle == element.Lab ? glisse_.LabelDepart : glisse_.ObjetDepart;
        glisse_.Controle->setGeometry(depart.translated(ecart));
    } else {
        // Sens is non-zero for editors only, so the starting rectangle is always that of the
        // editor.
        glisse_.Controle->setGeometry(Redimensionne(glisse_.ObjetDepart, glisse_.Sens, ecart));
    }
}

// Records what MouseMove1 needs for the whole drag: the control, the edge, the starting point and
// both starting rectangles. The element is used without a null check because eventFilter has
// already turned away controls that have none.
void TCadreGestionChamp::MouseDown1(QWidget& controle, QMouseEvent& event)
{
    if (event.button() != Qt::LeftButton) {
        return;
    }
    TCadreGestionChampObj* element = ElementDe(controle);
    const bool editeur = qobject_cast<QLabel*>(&controle) == nullptr;
    FSens = editeur ? Sens(controle, event.position().toPoint()) : 0;
    glisse_.Controle = &controle;
    glisse_.Element = element;
    glisse_.Sens = FSens;
    // Ctrl moves the label and its editor together, but only when the press is inside the control;
    // on an edge the drag resizes the editor alone.
    glisse_.Ensemble = FSens == 0 && (event.modifiers() & Qt::ControlModifier) != 0;
    glisse_.Depart = event.globalPosition().toPoint();
    glisse_.LabelDepart = element->Lab->geometry();
    glisse_.ObjetDepart = element->Obj != nullptr ? element->Obj->geometry() : QRect();
}

// Does nothing if ChargeChamp never ran. Positions are written first, as they are read from the
// live controls; the definitions go last, because the elements point to them.
void TCadreGestionChamp::DeChargeChamp()
{
    if (FConnection == nullptr) {
        return;
    }
    ScrollBox1->ensureVisible(0, 0);
    EcritPositions();
    for (std::size_t n = 1; n < Elements().size(); ++n) {
        delete Elements()[n].Obj;
        delete Elements()[n].Lab;
    }
    Elements().clear();
    FFields.clear();
    FNbObjets = 0;
}

// Goes through every field instead of stopping at the first empty one, so the user gets all the
// messages. Only an empty field with a blocking message makes the result false; the others just
// warn.
bool TCadreGestionChamp::CheckMessageChamp()
{
    bool resultat = true;
    for (std::size_t n = 1; n < Elements().size(); ++n) {
        const TCadreGestionChampObj& element = Elements()[n];
        const data::TSQLTableFormat& definition = *element.field;
        // isEnabledTo(this) ignores the state of the panel itself: fields of a panel disabled by
        // SetEnabledErgo are still checked, while an editor disabled on its own is skipped.
        if (definition.TypeMessage == data::TTypeMessage::TMessage_Non || element.Obj == nullptr ||
            !element.Obj->isEnabledTo(this)) {
            continue;
        }
        // Stays false for an editor that matches none of the casts below, so such a field counts
        // as filled. A list counts as empty when no item is selected.
        bool vide = false;
        if (const auto* ligne = qobject_cast<const QLineEdit*>(element.Obj)) {
            vide = ligne->text().isEmpty();
        } else if (const auto* liste = qobject_cast<const QComboBox*>(element.Obj)) {
            vide = liste->currentIndex() < 0;
        } else if (const auto* date = qobject_cast<const DBDateEdit*>(element.Obj)) {
            vide = date->Vide();
        } else if (const auto* zone = qobject_cast<const QPlainTextEdit*>(element.Obj)) {
            vide = zone->toPlainText().isEmpty();
        }
        if (!vide) {
            continue;
        }
        if (definition.TypeMessage == data::TTypeMessage::TMessage_Bloquant) {
            Message(definition.TexteMessage, foundation::DialogType::Error);
            resultat = false;
        } else {
            Message(definition.TexteMessage, foundation::DialogType::Warning);
        }
    }
    return resultat;
}

void TCadreGestionChamp::AfficheMessageVide()
{
    InfoVide->clear();
    InfoVide->setHtml(QString::fromUtf8(
        "<p><b>Cette base ne comprend pas de champ personnalisé,</b></p>"
        "<p>vous pouvez en créer dans le menu «Administration\\Table\\Gestion champs tables Personne et "
        "Famille»,</p>"));
    InfoVide->show();
    ScrollBox1->hide();
}

// The value goes straight to setEnabled: true makes the editors usable and false disables them.
// Labels are not touched.
void TCadreGestionChamp::SetVerouille(bool value)
{
    for (std::size_t n = 1; n < Elements().size(); ++n) {
        if (Elements()[n].Obj != nullptr) {
            Elements()[n].Obj->setEnabled(value);
        }
    }
}

// With exactly one screen name the panel becomes a tab of pageControle itself; otherwise a single
// tab is added there, holding an inner tab control with one panel per name. A negative aPosition
// puts the tab at the end.
TEnsemble_CadreGestionChamp::TEnsemble_CadreGestionChamp(QTabWidget& pageControle,
                                                         const data::ClassDescriptor* tableFormatClass,
                                                         const std::string& NomErgo0, int aPosition,
                                                         const std::string& nomTable,
                                                         data::TSQLRest& connection)
    : FConnection(connection), FNomTable(nomTable), FPositionErgo(aPosition),
      FTableFormatClass(tableFormatClass)
{
    // The table must have its columns and be open before the panels load, since each of them adds
    // its rows to it.
    fTableObjetTOTableFormatID.AddFieldDef("IdErgo", TFieldType::ftInteger);
    fTableObjetTOTableFormatID.AddFieldDef("IdComposant", TFieldType::ftInteger);
    fTableObjetTOTableFormatID.AddFieldDef("IdTableFormat", TFieldType::ftInteger);
    fTableObjetTOTableFormatID.AddFieldDef("IdTableFormatDependant", TFieldType::ftString, 400);
    fTableObjetTOTableFormatID.Open();

    const std::vector<std::string> ergos = session::GetErgoList(connection, nomTable, NomErgo0);
    if (ergos.size() == 1) {
        AjouteEcran(pageControle, 0, FPositionErgo, ergos.front());
        return;
    }
    pageErgos_ = new QWidget;
    auto* layout = new QVBoxLayout(pageErgos_);
    layout->setContentsMargins(0, 0, 0, 0);
    FInternalPageControl = new QTabWidget(pageErgos_);
    layout->addWidget(FInternalPageControl);
    const QString titre = QString::fromStdString(NomErgo0);
    if (FPositionErgo >= 0) {
        pageControle.insertTab(FPositionErgo, pageErgos_, titre);
    } else {
        pageControle.addTab(pageErgos_, titre);
    }
    for (std::size_t i = 0; i < ergos.size(); ++i) {
        AjouteEcran(*FInternalPageControl, static_cast<int>(i), -1, ergos[i]);
    }
}

// Goes back to entry mode and unloads while the connection and the shared lists still exist. Both
// steps can write to the base, and an exception must not leave a destructor, so it is shown
// instead.
TEnsemble_CadreGestionChamp::~TEnsemble_CadreGestionChamp()
{
    try {
        ForceModeSaisie();
        DeChargeChamp();
    } catch (const std::exception& e) {
        foundation::AfficheException(e, "TEnsemble_CadreGestionChamp");
    }
    // The panels are deleted here and not left to the page control, because their destructors
    // clear lists held in fTableObjet, a member of this set. The page that may contain them goes
    // afterwards; it is null when there is a single panel.
    PourChaqueCadre([](TCadreGestionChamp& cadre) { delete &cadre; });
    delete pageErgos_;
}

// The panel's number is its index in both FListCadreGestionChamp and fTableObjet, and the IdErgo
// of its rows, so panels must be added to both in step. NumeroChamp only goes into the object
// name.
void TEnsemble_CadreGestionChamp::AjouteEcran(QTabWidget& pageControl, int NumeroChamp, int position,
                                              const std::string& NomTabulation)
{
    const int numero = static_cast<int>(FListCadreGestionChamp.size());
    // Makes room for the panel's elements before it is created. Panels refer to the outer table
    // and not to one of its entries, so growing it does not disturb the earlier ones.
    fTableObjet.resize(FListCadreGestionChamp.size() + 1);
    // The page control owns the panel once it holds it.
    auto* cadre = new TCadreGestionChamp(&pageControl, numero, fTableObjetTOTableFormatID, fTableObjet);
    cadre->setObjectName(QString("TCadreGestionChamp_%1").arg(NumeroChamp));
    cadre->SetNomErgo(NomTabulation);
    cadre->SetOnChangeCheckValue([this](TCadreGestionChampObj& element) { ChangeCheckValue(element); });
    const QString titre = QString::fromStdString(NomTabulation);
    if (position >= 0) {
        pageControl.insertTab(position, cadre, titre);
    } else {
        pageControl.addTab(cadre, titre);
    }
    FListCadreGestionChamp.emplace_back(cadre);
}

// Works in two passes: every panel is loaded first, then the dependencies are linked, because a
// field can depend on one shown in a panel that loads later.
void TEnsemble_CadreGestionChamp::ChargeChamp(data::TQDCustomDataSet* dataSource, bool AutoriseCompta,
                                              std::function<bool()> OnUpdatePositionChampPerso,
                                              bool ZappeNumero)
{
    PourChaqueCadre([&](TCadreGestionChamp& cadre) {
        const bool charge = cadre.ChargeChamp(FConnection, FNomTable, FTableFormatClass, ZappeNumero,
                                              AutoriseCompta, dataSource);
        // The message for an empty base is only for a set with a single panel; in a set of
        // several, an empty one just stays blank.
        if (FListCadreGestionChamp.size() == 1 && !charge) {
            cadre.AfficheMessageVide();
        }
        cadre.SetOnPopupMenu(OnUpdatePositionChampPerso);
    });
    for (auto& groupe : fTableObjet) {
        for (std::size_t n = 1; n < groupe.size(); ++n) {
            TCadreGestionChampObj& element = groupe[n];
            if (element.field->ActifIfCheck <= 0) {
                continue;
            }
            // ActifIfCheck is the definition ID of the governing field, whose row collects the IDs
            // of its dependants. If fields 12 and 15 both name field 7, the row of 7 ends up with
            // "12,15".
            const int ligne = LigneUnique("IdTableFormat", {foundation::Value(element.field->ActifIfCheck)});
            // Reached when the governing field has no row, for example because its panel filtered
            // it out, or has several. The return ends the whole linking pass and not just this
            // field.
            if (ligne < 0) {
                Message("Erreur dans \"TEnsemble_CadreGestionChamp.ChargeChamp\" : Contacter l'assistance",
                        foundation::DialogType::Error);
                return;
            }
            // LigneUnique counts rows from 0 and the record number from 1, so row 0 is record 1.
            fTableObjetTOTableFormatID.SetRecNo(ligne + 1);
            std::string dependants =
                fTableObjetTOTableFormatID.FieldValue("IdTableFormatDependant").ToTextOr("");
            dependants += (dependants.empty() ? "" : ",") + std::to_string(element.field->ID);
            data::EditGuard edition(fTableObjetTOTableFormatID);
            fTableObjetTOTableFormatID.SetFieldValue("IdTableFormatDependant", dependants);
            edition.Post();
            ChangeCheckValue(element);
        }
    }
}

// Returns the index of the only row where all the named columns equal the given values, or -1 if
// there is none or more than one. Names are separated by semicolons, and valeurs needs one value
// for each, in the same order.
int TEnsemble_CadreGestionChamp::LigneUnique(const std::string& champs,
                                             const std::vector<foundation::Value>& valeurs)
{
    std::vector<int> index;
    std::string nom;
    // The added semicolon closes the last name, so "IdErgo;IdComposant" gives two column indexes
    // without a special case after the loop.
    for (const char c : champs + ";") {
        if (c == ';') {
            index.push_back(fTableObjetTOTableFormatID.FieldIndex(nom));
            nom.clear();
        } else {
            nom.push_back(c);
        }
    }
    int trouvee = -1;
    for (int ligne = 0; ligne < fTableObjetTOTableFormatID.RecordCount(); ++ligne) {
        bool egale = true;
        for (std::size_t i = 0; i < index.size() && egale; ++i) {
            // The two defaults differ on purpose of the comparison: a cell and a value that both
            // hold no number become -1 and -2 and do not match.
            egale =
                fTableObjetTOTableFormatID.CellAt(ligne, index[i]).ToInt64Or(-1) == valeurs[i].ToInt64Or(-2);
        }
        if (egale) {
            if (trouvee >= 0) {
                return -1;
            }
            trouvee = ligne;
        }
    }
    return trouvee;
}

// Finds the row of the given element from its panel number and tag, reads the IDs of its
// dependants, and enables or disables their editors, in whichever panel they are. An element
// without an editor has no state to pass on.
void TEnsemble_CadreGestionChamp::ChangeCheckValue(TCadreGestionChampObj& element)
{
    if (element.Obj == nullptr) {
        return;
    }
    const int ligne = LigneUnique(
        "IdErgo;IdComposant", {foundation::Value(element.fNumeroErgo), foundation::Value(Tag(*element.Obj))});
    if (ligne < 0) {
        Message(FNomTable + " : " + element.field->FieldName +
                    " non trouvé dans TEnsemble_CadreGestionChamp.ChangeCheckValue",
                foundation::DialogType::Error);
        return;
    }
    const int colonne = fTableObjetTOTableFormatID.FieldIndex("IdTableFormatDependant");
    const std::string dependants = fTableObjetTOTableFormatID.CellAt(ligne, colonne).ToTextOr("");
    std::vector<std::int64_t> ids;
    // Reads an optional sign and a run of digits, and skips what is neither. For "12,15" it takes
    // 12, steps over the comma at index 2, then takes 15 from index 3.
    for (std::size_t i = 0; i < dependants.size();) {
        std::size_t fin = i;
        if (dependants[fin] == '-' || dependants[fin] == '+') {
            ++fin;
        }
        const std::size_t chiffres = fin;
        while (fin < dependants.size() && std::isdigit(static_cast<unsigned char>(dependants[fin])) != 0) {
            ++fin;
        }
        if (fin > chiffres) {
            ids.push_back(std::stoll(dependants.substr(i, fin - i)));
            i = fin;
        } else {
            i = chiffres + 1;
        }
    }
    const int colErgo = fTableObjetTOTableFormatID.FieldIndex("IdErgo");
    const int colComposant = fTableObjetTOTableFormatID.FieldIndex("IdComposant");
    for (const std::int64_t id : ids) {
        const int cible = LigneUnique("IdTableFormat", {foundation::Value(id)});
        if (cible < 0) {
            Message("Valeur non trouvé dans TEnsemble_CadreGestionChamp.ChangeCheckValue",
                    foundation::DialogType::Error);
            continue;
        }
        const auto ergo =
            static_cast<std::size_t>(fTableObjetTOTableFormatID.CellAt(cible, colErgo).ToInt64());
        const auto composant =
            static_cast<std::size_t>(fTableObjetTOTableFormatID.CellAt(cible, colComposant).ToInt64());
        // Rows stay in the table after DeChargeChamp has emptied the element lists, so the numbers
        // are checked before they are used as indexes.
        if (ergo >= fTableObjet.size() || composant >= fTableObjet[ergo].size()) {
            continue;
        }
        TCadreGestionChampObj& dependant = fTableObjet[ergo][composant];
        // A NonModifiable field stays disabled whatever the governing field says.
        if (dependant.Obj == nullptr || dependant.field->NonModifiable) {
            continue;
        }
        if (const auto* liste = qobject_cast<const TMDBComboBox*>(element.Obj)) {
            // Only the last item enables the dependant: in a list of two, index 1 does and index 0
            // does not. The count test matters for an empty list, where the current index -1 would
            // equal 0 - 1.
            dependant.Obj->setEnabled(liste->count() > 0 && liste->currentIndex() == liste->count() - 1);
        } else if (const auto* coche = qobject_cast<const DBCheckBox*>(element.Obj)) {
            dependant.Obj->setEnabled(coche->isChecked());
        }
    }
}

// Applies every check box and list to its dependants again, over all panels. Elements with no
// editor or no dependants change nothing.
void TEnsemble_CadreGestionChamp::RefreshEtatComposant()
{
    for (auto& groupe : fTableObjet) {
        for (std::size_t n = 1; n < groupe.size(); ++n) {
            ChangeCheckValue(groupe[n]);
        }
    }
}

// Acts on every panel with that name, and does nothing if there is none. Disabling the panel
// leaves the editors' own enabled states as they were, so they come back when it is enabled again.
void TEnsemble_CadreGestionChamp::SetEnabledErgo(const std::string& nomErgo, bool value)
{
    PourChaqueCadre([&](TCadreGestionChamp& cadre) {
        if (foundation::SameText(cadre.NomErgo(), nomErgo)) {
            cadre.setEnabled(value);
        }
    });
}

void TEnsemble_CadreGestionChamp::SetEnablePopup(bool value)
{
    PourChaqueCadre([&](TCadreGestionChamp& cadre) { cadre.SetEnablePopup(value); });
}

// Bypasses the menu, and may write positions, since PMSaisieClick ends with EcritPositions.
void TEnsemble_CadreGestionChamp::ForceModeSaisie()
{
    PourChaqueCadre([](TCadreGestionChamp& cadre) { cadre.PMSaisieClick(); });
}

void TEnsemble_CadreGestionChamp::DeChargeChamp()
{
    PourChaqueCadre([](TCadreGestionChamp& cadre) { cadre.DeChargeChamp(); });
}

bool TEnsemble_CadreGestionChamp::CheckMessageChamp()
{
    bool resultat = true;
    // The panel's check stands before the && so that it runs even when an earlier panel has
    // failed; the other way round, later panels would not show their messages.
    PourChaqueCadre([&](TCadreGestionChamp& cadre) { resultat = cadre.CheckMessageChamp() && resultat; });
    return resultat;
}

} // namespace ardela::ui
