/*
 * Drives a four-page wizard that gathers the parameters of a bulk field update and hands them to
 * InitChampTable in one request. Suivant runs the leaving step of the current page, which stores
 * the page's choice in the members, or refuses with a message and stays there. Later steps rely on
 * earlier ones: the table choice loads the field lists, the field choice selects the value editor,
 * and the value step sets either FChampRecopie or FValue. Resume and Faire then read those members
 * together with the widgets of the value page, and the update itself starts only in Faire.
 */
#include "ui/data/dialog_reinit_champ.h"

#include "data/audit/piste_audit_dataset.h"
#include "data/datasets/field_type_label.h"
#include "foundation/core/date_time.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"
#include "session/roles/role_comptable.h"
#include "ui/foundation/form_progress.h"
#include "ui/foundation/qt_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace ardela::ui {

using data::TFieldType;
using foundation::SameText;

namespace {

// The value panel of a field type; -1 for a type the wizard cannot set.
int PanneauDe(TFieldType type)
{
    using enum TFieldType;
    // The numbers are positions in panneaux_ and also the cases of QuitteValeur and ValeurTapee,
    // so all of them must change together. For example ftCurrency gives 1, which is the number
    // editor ValeurNombre.
    switch (type) {
    case ftString:
        return 0;
    case ftSmallint:
    case ftInteger:
    case ftFloat:
    case ftCurrency:
        return 1;
    case ftBoolean:
        return 2;
    case ftDate:
    case ftTime:
    case ftDateTime:
        return 3;
    default:
        return -1;
    }
}

// Rebuilds the date from its calendar and clock parts and passes 0 for the milliseconds, so
// 14:05:09.750 becomes 14:05:09.
foundation::TDateTime DateDe(const QDateTime& value)
{
    const QDate date = value.date();
    const QTime time = value.time();
    return foundation::EncodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                                      time.second(), 0);
}

} // namespace

// Takes the rows, the reference base and the audit trail from the open base and delegates to the
// other constructor. The dialog keeps references to them, so they must outlive it.
TDialogReinitChamp::TDialogReinitChamp(QWidget* owner, session::IBaseComptable& aBase)
    : TDialogReinitChamp(owner, aBase.RestClient(), &aBase.RestBaseParametrage(), aBase.PisteAuditDataset())
{}

TDialogReinitChamp::TDialogReinitChamp(QWidget* owner, data::TSQLRest& aMember, data::TSQLRest* aReference,
                                       data::TPisteAudit& aPisteAudit)
    : QDialog(owner), fMember(aMember), fReference(aReference), fPisteAudit(aPisteAudit)
{
    setWindowTitle(QStringLiteral("Dialogue de re-initialisation de la valeur d'un champ"));
    Build();
}

// The order of the addWidget calls on pages_ fixes the page numbers that Suivant tests: 0 table, 1
// field, 2 value, 3 summary. The widgets are children of their page, which owns and deletes them.
void TDialogReinitChamp::Build()
{
    auto* layout = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    layout->addWidget(pages_);

    auto* choixTable = new QWidget(pages_);
    choixTable->setObjectName(QStringLiteral("ChoixTable"));
    auto* pageTable = new QVBoxLayout(choixTable);
    ListeTables = new QListWidget(choixTable);
    // The item text is used as the table name itself: QuitteChoixTable copies it into FTableDest,
    // so these strings cannot be translated or reworded like captions.
    ListeTables->addItems({QStringLiteral("personne"), QStringLiteral("famille")});
    pageTable->addWidget(ListeTables);
    pages_->addWidget(choixTable);

    auto* champ = new QWidget(pages_);
    auto* pageChamp = new QVBoxLayout(champ);
    tableChamp_ = new QLabel(champ);
    ListeChamps = new QListWidget(champ);
    pageChamp->addWidget(tableChamp_);
    pageChamp->addWidget(ListeChamps);
    pages_->addWidget(champ);

    auto* valeur = new QWidget(pages_);
    auto* pageValeur = new QVBoxLayout(valeur);
    tableValeur_ = new QLabel(valeur);
    pageValeur->addWidget(tableValeur_);
    ChoixMeme =
        new QRadioButton(QStringLiteral("Recopier le contenu d'un champ  de la même table :"), valeur);
    ListeRecopieMeme = new QListWidget(valeur);
    // Created without a caption because it names the other table, which is known only once
    // QuitteChoixTable has run.
    ChoixAutre = new QRadioButton(valeur);
    ListeRecopieAutre = new QListWidget(valeur);
    ChoixValeur = new QRadioButton(
        QStringLiteral("Initialiser la valeur du champ dans tous les enregistrements à :"), valeur);
    // The three radio buttons share one parent, so Qt keeps them exclusive. Starting on the fixed
    // value means that a copy needs a deliberate choice.
    ChoixValeur->setChecked(true);
    ValeurTexte = new QLineEdit(valeur);
    ValeurNombre = new QDoubleSpinBox(valeur);
    // The editor keeps two decimals, so a typed 3.14159 cannot go into the field as such, and
    // values stay within plus or minus 1e12.
    ValeurNombre->setRange(-1e12, 1e12);
    ValeurNombre->setDecimals(2);
    ValeurCoche = new QComboBox(valeur);
    // The order matters: QuitteValeur reads index 0 as true and index 1 as false.
    ValeurCoche->addItems({QStringLiteral("coché"), QStringLiteral("non coché")});
    ValeurDate = new QDateTimeEdit(valeur);
    ValeurDate->setCalendarPopup(true);
    SaufRempli = new QCheckBox(QStringLiteral("Sauf s'il contient déjà une valeur"), valeur);
    // The list type is spelled out because the widgets have different classes and a braced list of
    // them would not deduce a common pointer type.
    for (QWidget* widget : std::initializer_list<QWidget*>{ChoixMeme, ListeRecopieMeme, ChoixAutre,
                                                           ListeRecopieAutre, ChoixValeur}) {
        pageValeur->addWidget(widget);
    }
    // Same order as the numbers returned by PanneauDe; EntreValeur shows the one whose index
    // matches.
    panneaux_ = {ValeurTexte, ValeurNombre, ValeurCoche, ValeurDate};
    for (QWidget* panneau : panneaux_) {
        pageValeur->addWidget(panneau);
    }
    pageValeur->addWidget(SaufRempli);
    pages_->addWidget(valeur);

    auto* fin = new QWidget(pages_);
    auto* pageFin = new QVBoxLayout(fin);
    resume_ = new QLabel(fin);
    BtFaire = new QPushButton(QStringLiteral("FAIRE"), fin);
    pageFin->addWidget(resume_);
    pageFin->addWidget(BtFaire);
    pages_->addWidget(fin);

    auto* boutons = new QHBoxLayout;
    BtAide = new QPushButton(QStringLiteral("Aide"), this);
    BtPrecedent = new QPushButton(QStringLiteral("Précédent"), this);
    BtSuivant = new QPushButton(QStringLiteral("Suivant"), this);
    BtTerminer = new QPushButton(QStringLiteral("Terminer"), this);
    boutons->addWidget(BtAide);
    boutons->addStretch();
    for (QPushButton* bouton : {BtPrecedent, BtSuivant, BtTerminer}) {
        boutons->addWidget(bouton);
    }
    layout->addLayout(boutons);

    connect(BtSuivant, &QPushButton::clicked, this, [this] { Suivant(); });
    connect(BtPrecedent, &QPushButton::clicked, this, [this] { Precedent(); });
    connect(BtFaire, &QPushButton::clicked, this, [this] { Faire(); });
    // Terminer only closes the dialog and never starts the update, which belongs to BtFaire.
    connect(BtTerminer, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtAide, &QPushButton::clicked, this, [this] {
        if (!AdresseDocumentation.empty()) {
            foundation::Interaction().OpenUrl(
                AdresseDocumentation +
                "/ardela/doku.php?id=clientlourd:administration:table:reinitialisationcopiechamp");
        }
    });
    BtPrecedent->setEnabled(false);
}

int TDialogReinitChamp::Page() const
{
    return pages_->currentIndex();
}

void TDialogReinitChamp::Refus(const std::string& message)
{
    foundation::Interaction().MessageDialog({message, foundation::DialogType::Error, foundation::kButtonsOk});
}

void TDialogReinitChamp::Remplit(QListWidget& liste, const std::vector<data::FieldResetChoice>& choix)
{
    liste.clear();
    for (const auto& c : choix) {
        liste.addItem(ToQString(c.Text));
    }
}

// Answers the entry at the selected row. This works because Remplit adds one item per entry in the
// same order, so a list and its vector must be refilled together. Qt can keep a current item that
// is not selected, hence the separate isSelected test; no selection gives an empty result, which
// the callers turn into a refusal.
std::optional<data::FieldResetChoice>
TDialogReinitChamp::Choisi(const QListWidget& liste, const std::vector<data::FieldResetChoice>& choix) const
{
    const int row = liste.currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= choix.size() || liste.currentItem() == nullptr ||
        !liste.currentItem()->isSelected()) {
        return std::nullopt;
    }
    return choix[static_cast<std::size_t>(row)];
}

bool TDialogReinitChamp::QuitteChoixTable()
{
    if (ListeTables->currentItem() == nullptr || !ListeTables->currentItem()->isSelected()) {
        Refus("Vous devez sélectionner dans la liste la table à modifier");
        return false;
    }
    FTableDest = ListeTables->currentItem()->text().toStdString();
    // The second table is derived from the first, never chosen by the person. Both field vectors
    // are loaded here and their lists refilled, so leaving this page again after going back drops
    // any field selected earlier.
    FTableRecopie = data::TableRecopieOf(FTableDest);
    champs_ = data::ChampsProposes(fMember, fReference, FTableDest);
    champsAutre_ = data::ChampsProposes(fMember, fReference, FTableRecopie);
    Remplit(*ListeRecopieMeme, champs_);
    Remplit(*ListeRecopieAutre, champsAutre_);
    Remplit(*ListeChamps, champs_);
    tableChamp_->setText(ToQString(FTableDest));
    ChoixAutre->setText(ToQString("Recopier le contenu d'un champ de la table \"" + FTableRecopie + "\""));
    return true;
}

bool TDialogReinitChamp::QuitteChamp()
{
    // Stored before the test, so a refused step also clears the destination chosen on an earlier
    // pass.
    FChampDestination = Choisi(*ListeChamps, champs_);
    if (!FChampDestination) {
        Refus("Vous devez sélectionner dans la liste le champ à modifier");
        return false;
    }
    return EntreValeur();
}

// Prepares the value page for the chosen field and refuses a type that has no editor.
// FChampDestination must be set, and QuitteChamp ensures it before calling.
bool TDialogReinitChamp::EntreValeur()
{
    const int panneau = PanneauDe(FChampDestination->DataType);
    if (panneau < 0) {
        Refus("Le type du champ destination (" + data::FieldTypeLabel(FChampDestination->DataType) +
              ") n'est pas géré correctement. Contacter l'assistance.");
        return false;
    }
    tableValeur_->setText(ToQString(FTableDest + " : " + FChampDestination->DisplayLabel));
    for (std::size_t i = 0; i < panneaux_.size(); ++i) {
        panneaux_[i]->setVisible(static_cast<int>(i) == panneau);
    }
    return true;
}

bool TDialogReinitChamp::QuitteValeur()
{
    // An empty FChampRecopie is what tells Resume and Faire that a fixed value was chosen, so a
    // copy picked on an earlier pass has to be forgotten first.
    FChampRecopie.reset();
    if (ChoixMeme->isChecked() || ChoixAutre->isChecked()) {
        FChampRecopie = ChoixMeme->isChecked() ? Choisi(*ListeRecopieMeme, champs_)
                                               : Choisi(*ListeRecopieAutre, champsAutre_);
        if (!FChampRecopie) {
            Refus("Vous devez sélectionner dans la liste le champ à recopier");
            return false;
        }
        return true;
    }
    switch (PanneauDe(FChampDestination->DataType)) {
    case 0:
        FValue = foundation::Value(ValeurTexte->text().toStdString());
        break;
    case 1:
        FValue = foundation::Value(ValeurNombre->value());
        break;
    case 2:
        FValue = foundation::Value(ValeurCoche->currentIndex() == 0);
        break;
    // Only panel 3 arrives here, since EntreValeur has already refused the types that give -1.
    default:
        FValue = foundation::Value(DateDe(ValeurDate->dateTime()));
        break;
    }
    return true;
}

void TDialogReinitChamp::Suivant()
{
    const int page = Page();
    // On page 3 all the tests fail and quitte is false, so the index never goes past the summary.
    const bool quitte = page == 0   ? QuitteChoixTable()
                        : page == 1 ? QuitteChamp()
                                    : page == 2 && QuitteValeur();
    if (!quitte) {
        return;
    }
    pages_->setCurrentIndex(page + 1);
    BtPrecedent->setEnabled(true);
    // The summary is built after the value step has stored its result. Terminer is hidden here, so
    // the person either runs the operation or goes back; Faire and Precedent show it again.
    if (page + 1 == 3) {
        QStringList lignes;
        for (const auto& ligne : Resume()) {
            lignes << ToQString(ligne);
        }
        resume_->setText(lignes.join(QLatin1Char('\n')));
        BtTerminer->hide();
        BtSuivant->setEnabled(false);
    }
}

void TDialogReinitChamp::Precedent()
{
    if (Page() > 0) {
        pages_->setCurrentIndex(Page() - 1);
    }
    BtPrecedent->setEnabled(Page() > 0);
    BtSuivant->setEnabled(true);
    BtTerminer->show();
}

// The value as the editor displays it, for the summary only; FValue is what is written. Booleans
// have no case here because Resume words them itself.
std::string TDialogReinitChamp::ValeurTapee() const
{
    switch (PanneauDe(FChampDestination->DataType)) {
    case 0:
        return ValeurTexte->text().toStdString();
    case 1:
        return ValeurNombre->text().toStdString();
    default:
        return ValeurDate->text().toStdString();
    }
}

std::vector<std::string> TDialogReinitChamp::Resume() const
{
    std::vector<std::string> lignes;
    if (!FChampDestination) {
        return lignes;
    }
    lignes.push_back("Pour chaque enregistrement de la table " + FTableDest);
    lignes.push_back("  vous allez initialiser le champ " + FChampDestination->DisplayLabel + " (" +
                     FChampDestination->FieldName + ")");
    // A present FChampRecopie means a copy, and ChoixMeme then tells which of the two tables it
    // comes from. This is the same decision as the Source of the request in Faire.
    if (FChampRecopie) {
        lignes.push_back("  avec la valeur du champ " + FChampRecopie->DisplayLabel + " (" +
                         FChampRecopie->FieldName + ") de la table " +
                         (ChoixMeme->isChecked() ? FTableDest : FTableRecopie));
    } else if (PanneauDe(FChampDestination->DataType) == 2) {
        lignes.push_back(FValue.ToBoolean() ? "  à VRAI (coché)" : "  à FAUX (non coché)");
    } else {
        lignes.push_back("  avec la valeur '" + ValeurTapee() + "'");
    }
    if (SaufRempli->isChecked()) {
        lignes.push_back("   SAUF s'il contient déjà une valeur");
    }
    return lignes;
}

std::optional<std::size_t> TDialogReinitChamp::Faire()
{
    if (!FChampDestination) {
        return std::nullopt;
    }
    data::FieldResetRequest request;
    request.TableDest = FTableDest;
    request.ChampDest = FChampDestination->FieldName;
    request.Source = !FChampRecopie           ? data::FieldResetSource::FixedValue
                     : ChoixMeme->isChecked() ? data::FieldResetSource::SameTable
                                              : data::FieldResetSource::OtherTable;
    request.ChampRecopie = FChampRecopie ? FChampRecopie->FieldName : std::string();
    // Passed in every case, though after a copy was chosen it still holds its former content;
    // Source tells which of the two applies.
    request.Value = FValue;
    request.SaufSiRempli = SaufRempli->isChecked();
    std::optional<std::size_t> changed;
    try {
        // The progress window lives inside the try block, so it is destroyed before the handler
        // shows the error message.
        TFormProgress patience(this);
        patience.SetTitre(QStringLiteral("Modification en cours, veuillez patienter ..."));
        patience.SetTexte(QStringLiteral("Patience..."));
        changed = data::InitChampTable(fMember, fPisteAudit, request, &patience.Progress());
    } catch (const std::exception& e) {
        Refus(std::string("Probléme lors de l'initialisation\r") + e.what() + "\r" +
              "Contactez l'assistance en indiquant ce message et ce que vous vouliez faire");
    }
    BtTerminer->show();
    // Tests that a result exists, not that it is above zero: an update that changed 0 rows still
    // reports "Fait", while an exception leaves the result empty.
    if (changed) {
        foundation::Interaction().ShowMessage("Fait");
    }
    return changed;
}

} // namespace ardela::ui
