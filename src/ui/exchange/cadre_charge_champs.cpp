/*
 * Builds the editable rows that map the columns of an imported file to fields of the base, and the
 * list that shows what is wrong with them. Connect turns a mapping into one row per entry, and
 * each row fills its dependent controls from the structure table when it maps to a field of the
 * base. For checking, the rows give their state to exchange::IsInitValid, and each error returned
 * goes to the dialog with the control to mark. GetMapping reads the rows back into a mapping. The
 * structure table is held by reference, so it must outlive the rows.
 */
#include "ui/exchange/cadre_charge_champs.h"

#include "data/connection/qd_memory_table.h"
#include "data/datasets/field_type_label.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ardela::ui {

using exchange::TControleLigne;

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

constexpr const char* kMarque = "border: 2px solid #d01010;";

} // namespace

TDialogErreur::TDialogErreur(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Erreurs trouvées"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    Tree = new QTreeWidget(this);
    Tree->setHeaderHidden(true);
    Tree->setRootIsDecorated(false);
    layout->addWidget(Tree);
    auto* ok = new QPushButton(QStringLiteral("Fermer"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    // Closing just hides the dialog: its lines and the marks on the controls stay until Clear
    // runs.
    connect(ok, &QPushButton::clicked, this, &QDialog::hide);
    layout->addWidget(ok, 0, Qt::AlignRight);
    resize(620, 260);
}

void TDialogErreur::ResetErreur()
{
    hide();
    Clear();
}

// Adds one line and marks the control, if there is one. A control reported twice keeps the tip of
// the last error, while both lines stay listed and counted. The marked pointers are kept raw, so
// those controls must still exist when Clear runs.
void TDialogErreur::AjouteErreur(const std::string& Erreur, QWidget* Composant, bool TexteErreurCharge)
{
    const std::string ligne = TexteErreurCharge ? Erreur : exchange::GetErreur(Erreur);
    auto* item = new QTreeWidgetItem(Tree, QStringList{Q(ligne)});
    item->setIcon(0, style()->standardIcon(QStyle::SP_MessageBoxWarning));
    if (Composant != nullptr) {
        Composant->setStyleSheet(QString::fromLatin1(kMarque));
        Composant->setToolTip(Q(ligne));
        marques_.push_back(Composant);
    }
    ++fCount;
}

void TDialogErreur::Clear()
{
    Tree->clear();
    fCount = 0;
    for (QWidget* w : marques_) {
        w->setStyleSheet({});
        w->setToolTip({});
    }
    marques_.clear();
}

// The dialog is not modal and may already be open behind the wizard, hence the raise after the
// show.
void TDialogErreur::Montre()
{
    if (fCount > 0) {
        show();
        raise();
    }
}

// ---- One row ----

TFrameChargeChamp::TFrameChargeChamp(QWidget* parent, const data::TQDMemoryTable& structureBase)
    : QWidget(parent), structureBase_(structureBase)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 0, 5, 0);
    IValide = new QCheckBox(this);
    IValide->setChecked(true);
    INomOrigine = new QLabel(this);
    INomOrigine->setMinimumWidth(150);
    ITypeChamp = new QComboBox(this);
    ITypeChamp->addItems({QStringLiteral("Champ systène"), QStringLiteral("Champ personnalisé")});
    INomInterneCombo = new QComboBox(this);
    INomInterneCombo->setMinimumWidth(150);
    // The items follow the order of FieldDefs, because NomInterneComboChange uses the combo index
    // directly as a field index.
    for (const auto& def : structureBase.FieldDefs()) {
        INomInterneCombo->addItem(Q(def.Name));
    }
    INomInterne = new QLineEdit(this);
    INomInterne->setMinimumWidth(150);
    INomAffichage = new QLineEdit(this);
    Itype = new QComboBox(this);
    for (const auto type : exchange::TypesChampChargeables()) {
        // The type travels as item data, so findData and currentData work on its value and not on
        // the displayed label.
        Itype->addItem(Q(data::FieldTypeLabel(type)), static_cast<int>(type));
    }
    ISize = new QSpinBox(this);
    // The spin box clamps what it is given: a field size of 120000 would show as 100000.
    ISize->setRange(0, 100000);
    for (QWidget* w : std::initializer_list<QWidget*>{IValide, INomOrigine, ITypeChamp, INomInterneCombo,
                                                      INomInterne, INomAffichage, Itype, ISize}) {
        layout->addWidget(w);
    }
    // activated fires on a user's choice, not on setCurrentIndex, so code that changes a combo
    // must call the handler itself. toggled on the check box, by contrast, also fires when
    // setChecked changes the state.
    connect(ITypeChamp, &QComboBox::activated, this, [this] { TypeChampChange(); });
    connect(INomInterneCombo, &QComboBox::activated, this, [this] { NomInterneComboChange(); });
    connect(INomInterne, &QLineEdit::textEdited, this, [this] {
        if (ITypeChamp->currentIndex() == 1) {
            INomAffichage->setEnabled(true);
            ISize->setEnabled(true);
        }
    });
    connect(Itype, &QComboBox::activated, this, [this] { ItypeChange(); });
    connect(IValide, &QCheckBox::toggled, this, [this] { ValideChange(); });
}

// The field name comes from whichever control suits the kind of field. With no type selected,
// currentData is invalid and converts to 0, so DataType becomes the enumerator of value 0.
exchange::TField_CadreChargeChamps TFrameChargeChamp::Champ() const
{
    exchange::TField_CadreChargeChamps c;
    c.Valide = IValide->isChecked();
    c.System = ITypeChamp->currentIndex() == 0;
    c.FileName = INomOrigine->text().toStdString();
    c.FieldName =
        c.System ? INomInterneCombo->currentText().toStdString() : INomInterne->text().toStdString();
    c.EncoderName = exchange::EncodeNomColonne(c.FileName);
    c.DisplayName = INomAffichage->text().toStdString();
    c.DataType = static_cast<data::TFieldType>(Itype->currentData().toInt());
    c.DataSize = ISize->value();
    return c;
}

void TFrameChargeChamp::SetChamp(const exchange::TField_CadreChargeChamps& champ)
{
    // Both names are stored before TypeChampChange runs, since it reads them to select the base
    // field or to build the custom name.
    fNomInterne = champ.FieldName;
    FNomDansFichier = champ.FileName;
    IValide->setChecked(champ.Valide);
    INomOrigine->setText(Q(champ.FileName));
    INomInterne->setText(Q(champ.FieldName));
    INomAffichage->setText(Q(champ.DisplayName));
    ISize->setValue(champ.DataSize);
    Itype->setCurrentIndex(Itype->findData(static_cast<int>(champ.DataType)));
    ITypeChamp->setCurrentIndex(champ.System ? 0 : 1);
    TypeChampChange();
    // Must come last: TypeChampChange can enable controls that an unticked row has to keep
    // disabled.
    ValideChange();
}

void TFrameChargeChamp::TypeChampChange()
{
    if (ITypeChamp->currentIndex() == 0) {
        INomInterneCombo->show();
        INomInterne->hide();
        // The match ignores case. fNomInterne is set by SetChamp alone, so going to custom and
        // back returns to the mapping's field, not to the last one picked here. An unknown name
        // gives index -1, which NomInterneComboChange handles.
        INomInterneCombo->setCurrentIndex(INomInterneCombo->findText(Q(fNomInterne), Qt::MatchFixedString));
        NomInterneComboChange();
        return;
    }
    ITypeChamp->setCurrentIndex(1);
    INomInterne->show();
    INomInterneCombo->hide();
    // A custom field starts from defaults: a name encoded from the file's column name, the text
    // type, and through ItypeChange a size of 250.
    INomInterne->setText(Q(exchange::EncodeNomColonne(FNomDansFichier)));
    Itype->setEnabled(true);
    INomAffichage->setEnabled(true);
    ISize->setEnabled(true);
    Itype->setCurrentIndex(Itype->findData(static_cast<int>(data::TFieldType::ftString)));
    ItypeChange();
}

void TFrameChargeChamp::NomInterneComboChange()
{
    // Type, label and size are dictated by the base for a system field, so they are displayed but
    // locked.
    Itype->setEnabled(false);
    INomAffichage->setEnabled(false);
    ISize->setEnabled(false);
    const int i = INomInterneCombo->currentIndex();
    // No field of the base is selected: the row shows "Erreur" with no type and size 0.
    if (i < 0) {
        Itype->setCurrentIndex(-1);
        ISize->setValue(0);
        INomAffichage->setText(QStringLiteral("Erreur"));
        return;
    }
    const auto& def = structureBase_.FieldDefs()[static_cast<std::size_t>(i)];
    // ItypeChange is not triggered by this call, so the size set below stays that of the field and
    // is not replaced by 250.
    Itype->setCurrentIndex(Itype->findData(static_cast<int>(def.DataType)));
    const auto& label = structureBase_.FieldMarks(i).DisplayLabel;
    INomAffichage->setText(Q(label.empty() ? def.Name : label));
    ISize->setValue(def.Size);
}

// Only text has an editable size: choosing it proposes 250, any other type sets 0 and locks the
// box.
void TFrameChargeChamp::ItypeChange()
{
    const bool texte = Itype->currentData().toInt() == static_cast<int>(data::TFieldType::ftString);
    ISize->setEnabled(texte);
    ISize->setValue(texte ? 250 : 0);
}

void TFrameChargeChamp::ValideChange()
{
    const bool actif = IValide->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{INomOrigine, ITypeChamp, INomInterneCombo, INomInterne}) {
        w->setEnabled(actif);
    }
    if (!actif) {
        for (QWidget* w : std::initializer_list<QWidget*>{INomAffichage, Itype, ISize}) {
            w->setEnabled(false);
        }
    } else if (ITypeChamp->currentIndex() == 0) {
        // Enables the choice of field again, then refills and relocks the three values that depend
        // on it.
        NomInterneComboChange();
    }
}

exchange::TEtatLigneMapping TFrameChargeChamp::Etat() const
{
    exchange::TEtatLigneMapping e;
    e.Valide = IValide->isChecked();
    e.TypeChamp = ITypeChamp->currentIndex();
    // An empty name tells the check that no field of the base is selected.
    e.NomSysteme =
        INomInterneCombo->currentIndex() < 0 ? std::string() : INomInterneCombo->currentText().toStdString();
    e.NomPerso = INomInterne->text().toStdString();
    e.NomAffichage = INomAffichage->text().toStdString();
    e.NomDansFichier = FNomDansFichier;
    return e;
}

// Translates the control named by an error into the widget to mark; Aucun gives null, which
// AjouteErreur accepts.
QWidget* TFrameChargeChamp::Controle(TControleLigne controle) const
{
    switch (controle) {
    case TControleLigne::TypeChamp:
        return ITypeChamp;
    case TControleLigne::NomInterneCombo:
        return INomInterneCombo;
    case TControleLigne::NomInterne:
        return INomInterne;
    case TControleLigne::NomAffichage:
        return INomAffichage;
    case TControleLigne::Aucun:
        break;
    }
    return nullptr;
}

// ---- The rows of a file ----

TFrameChargeChamps::TFrameChargeChamps(QWidget* parent, const data::TQDMemoryTable& structureBase,
                                       std::vector<std::string> obligatoires)
    : QWidget(parent), structureBase_(structureBase), FListChampObligatoire(std::move(obligatoires))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* entete = new QWidget(this);
    auto* titres = new QHBoxLayout(entete);
    for (const char* titre :
         {"A importer ?", "Colonne dans le fichier", "Champ systéme ou champ personalisé ?",
          "Nom physique du champ dans la base", "Nom du champ à l'affichage dans la base",
          "Type des données encoder dans ce champ ", "Eventuellement taille du champ"}) {
        auto* label = new QLabel(QString::fromUtf8(titre), entete);
        label->setWordWrap(true);
        titres->addWidget(label);
    }
    layout->addWidget(entete);
    auto* defile = new QScrollArea(this);
    defile->setWidgetResizable(true);
    contenu_ = new QWidget(defile);
    auto* lignes = new QVBoxLayout(contenu_);
    lignes->setSpacing(5);
    lignes->addStretch();
    defile->setWidget(contenu_);
    layout->addWidget(defile, 1);
}

// Appends rows without removing those already there, so a second call would add to the first.
void TFrameChargeChamps::Connect(const exchange::TMappingFichier& mapping)
{
    auto* lignes = static_cast<QVBoxLayout*>(contenu_->layout());
    for (std::size_t i = 0; i < mapping.size(); ++i) {
        auto* ligne = new TFrameChargeChamp(contenu_, structureBase_);
        ligne->setObjectName(QStringLiteral("Champ%1").arg(i));
        ligne->SetChamp(mapping[i]);
        // The layout ends with a stretch that keeps the rows at the top, so each row goes just
        // before it: with the stretch alone count is 1 and the row goes to 0, the next one to 1.
        lignes->insertWidget(lignes->count() - 1, ligne);
        ListCadreChamp.push_back(ligne);
    }
}

bool TFrameChargeChamps::IsInitValid(TDialogErreur& erreurs)
{
    // Clears the marks of the previous check first, so corrected controls lose their red frame.
    erreurs.ResetErreur();
    std::vector<exchange::TEtatLigneMapping> etats;
    for (const auto* ligne : ListCadreChamp) {
        // States are collected in row order, so Ligne in an error is also the index in
        // ListCadreChamp. A negative Ligne belongs to no row and marks nothing.
        etats.push_back(ligne->Etat());
    }
    for (const auto& erreur : exchange::IsInitValid(etats, FListChampObligatoire)) {
        QWidget* controle =
            erreur.Ligne < 0
                ? nullptr
                : ListCadreChamp[static_cast<std::size_t>(erreur.Ligne)]->Controle(erreur.Controle);
        erreurs.AjouteErreur(erreur.Texte, controle, true);
    }
    erreurs.Montre();
    return erreurs.Count() > 0;
}

// Unticked rows are included with Valide false, so entry i of the result is still row i.
exchange::TMappingFichier TFrameChargeChamps::GetMapping() const
{
    exchange::TMappingFichier mapping;
    for (const auto* ligne : ListCadreChamp) {
        mapping.push_back(ligne->Champ());
    }
    return mapping;
}

} // namespace ardela::ui
