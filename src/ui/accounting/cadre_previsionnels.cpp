/*
 * Edits the forecast lines of a sector and turns their due dates into accounting entries. The
 * screen shows the rows of Previsionnel in a grid with an editor beside it: moving in the grid
 * fills the editor, a change there sets enSaisie_, and Valider checks the line, writes it and
 * reloads. courante_ holds the line being edited, and affichage_ tells the handlers that the
 * program, not the person, is changing the widgets. The dialog opened from the screen works on its
 * own vector, lignes_, which its grid mirrors row for row. There the grid has to be read back into
 * lignes_ before anything recomputes or redraws it, since each redraw rebuilds the cells from the
 * vector.
 */
#include "ui/accounting/cadre_previsionnels.h"

#include "data/audit/piste_audit.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/amount_text.h"
#include "foundation/format/format.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/trim.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/ecrans/controleur_ecran.h"
#include "session/rights/base_droits.h"
#include "session/roles/role_comptable.h"
#include "ui/accounting/previsualisation_saisie_cyclique.h"
#include "ui/foundation/qt_dates.h"
#include "ui/foundation/qt_text.h"
#include "ui/foundation/run_handler.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/members/nature_forme_don.h"
#include "ui/shell/fabrique_cadres.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

using foundation::Money;
using foundation::TDateTime;
using foundation::Value;

// The day that stands for "no date" in the date fields. A date widget cannot be empty, so DateDe
// and MetDate translate between this day and an empty TDateTime.
const QDate kSansDate(1899, 12, 30);

// Builds a date field with a calendar popup. With vide the field may be left blank and starts
// blank; otherwise it starts on today.
QDateEdit* ChampDate(QWidget* parent, bool vide)
{
    auto* champ = new QDateEdit(parent);
    champ->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    champ->setCalendarPopup(true);
    if (vide) {
        champ->setMinimumDate(kSansDate);
        // Qt shows this text in place of the date when the field is at its minimum, so kSansDate
        // looks blank. It has to be a space because an empty text turns the feature off.
        champ->setSpecialValueText(QStringLiteral(" "));
    }
    champ->setDate(vide ? kSansDate : QDate::currentDate());
    return champ;
}

// Reads a field back: a blank one, standing at kSansDate, gives an empty TDateTime.
TDateTime DateDe(const QDateEdit* champ)
{
    return champ->date() <= kSansDate ? TDateTime() : VersTDateTime(champ->date());
}

// The reverse of DateDe. Any date before 01/01/1900 is shown as blank too, so such a date is read
// back as no date.
void MetDate(QDateEdit* champ, TDateTime date)
{
    champ->setDate(date.IsNoDate() || date < foundation::EncodeDate(1900, 1, 1) ? kSansDate
                                                                                : VersQDate(date));
}

// The terminal accounts of the user's chart of the year whose number starts with one of the two classes.
void RemplitComptes(session::IBaseComptable& Base, QComboBox* combo, const std::string& a,
                    const std::string& b)
{
    auto& contexte = Base.ContexteComptable();
    // The table name and the clause on year, sector and user both come from the accounting
    // context, so the list follows the chart the session works with. Passing the same prefix
    // twice, as for "445", simply gives one class.
    const auto comptes = Base.Connection().CreateMemory(
        "SELECT Numero, Intitule FROM " +
            data::TSQLRecord::SQLTableNameOf(*contexte.PlanComptableOfficiel()) +
            " WHERE ((Numero LIKE :a) OR (Numero LIKE :b)) AND (CompteTerminal=:t) AND " +
            contexte.GetWhereClause({session::TContexteWhereClause::wcExercice,
                                     session::TContexteWhereClause::wcSecteurDefaut,
                                     session::TContexteWhereClause::wcUtilisateur}) +
            " ORDER BY Numero",
        {Value(a + "%"), Value(b + "%"), Value(true)});
    combo->clear();
    // The blank entry comes first because Choisit falls back on index 0. Its data is empty, so
    // Numero returns an empty account for it.
    combo->addItem(QString(), QString());
    for (comptes->First(); !comptes->Eof(); comptes->Next()) {
        const std::string numero = comptes->FieldValue("Numero").ToTextOr("");
        // The number is kept as the item's data, apart from the displayed "number title" text, so
        // that lookups and saving do not depend on the title.
        combo->addItem(ToQString(numero + " " + comptes->FieldValue("Intitule").ToTextOr("")),
                       ToQString(numero));
    }
}

std::string Numero(const QComboBox* combo)
{
    return ToStdString(combo->currentData().toString());
}

// Selects an account by its number. One that is not in the list, for instance because it is not a
// terminal account, shows as blank; Lit then reads it as empty and VerifiePrevision asks for it
// again.
void Choisit(QComboBox* combo, const std::string& numero)
{
    const int index = combo->findData(ToQString(numero));
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

QString Lignes(const std::vector<std::string>& textes)
{
    QStringList liste;
    for (const auto& t : textes) {
        liste << ToQString(t);
    }
    return liste.join(QLatin1Char('\n'));
}

} // namespace

// Splits the due dates of a line inside the year into those already turned into entries and those
// still to make. The limit is DateFinCreationSaisie, itself included: with a limit of 15/03, due
// dates of 15/02 and 15/03 go to Creees and 15/04 goes to ACreer.
TDatesPrevision DatesPrevision(const data::TSQLPrevisionnel& Ligne, TDateTime DebutExercice,
                               TDateTime FinExercice)
{
    TDatesPrevision dates;
    for (const TDateTime date :
         data::TSQLPrevisionnel::CalculDates(Ligne.DateReference, DebutExercice, FinExercice, Ligne.DateFin,
                                             Ligne.DateFinCreationSaisie, Ligne.Periode)) {
        const std::string texte =
            foundation::FormatDateTime("dd mmm yyyy", date, foundation::FrenchFormatSettings());
        (date <= Ligne.DateFinCreationSaisie ? dates.Creees : dates.ACreer).push_back(texte);
    }
    return dates;
}

// Returns the first reason to refuse the line, or an empty text when it can be saved. It also
// completes the line it is given, so the caller must save that same object and not an earlier
// copy.
std::string VerifiePrevision(data::TSQLPrevisionnel& Ligne, bool AvecTVA)
{
    if (Ligne.Compte.empty()) {
        return "Saisir le \"Poste d'affectation\"";
    }
    if (Ligne.ContrePartie.empty()) {
        return "Saisir le \"Poste de contre-partie\"";
    }
    if (Ligne.Montant.IsZero()) {
        return "Saisir un montant";
    }
    // A blank analytic code is stored as "9999", the value Nouveau also proposes. Trim is used for
    // the test, so a code made of spaces counts as blank.
    for (std::string* code : {&Ligne.CompteAnalytique1, &Ligne.CompteAnalytique2, &Ligne.CompteAnalytique3}) {
        if (foundation::Trim(*code).empty()) {
            *code = "9999";
        }
    }
    if (AvecTVA) {
        if (Ligne.TauxTVA.IsZero() || Ligne.CompteTVA.empty()) {
            return "Renseignez des informations de TVA correctes";
        }
    } else {
        // With the box unticked, a rate or account still present in the widgets is dropped.
        // Affiche ticks the box from the rate alone, so a leftover rate would bring the VAT back
        // at the next display.
        Ligne.TauxTVA = Money();
        Ligne.CompteTVA.clear();
    }
    return {};
}

// Builds the buttons and the editor once; the grid is added by Connect, because it needs the
// accounting base. The signals are connected last, after the widgets have their first values, so
// that building them does not start an edit.
TCadrePrevisionels::TCadrePrevisionels(QWidget* owner) : TFrameCadreDetail(owner)
{
    setObjectName(QStringLiteral("CadrePrevisionels"));
    auto* boutons = static_cast<QHBoxLayout*>(PanelBoutton->layout());
    const auto bouton = [&](const char* texte) {
        auto* b = new QPushButton(QString::fromUtf8(texte), PanelBoutton);
        boutons->addWidget(b);
        return b;
    };
    BNouveau = bouton("Nouveau");
    BValider = bouton("Valider");
    BAnnuler = bouton("Annuler");
    BEffacer = bouton("Effacer");
    BCreer = bouton("Créer les saisies sur une période");
    BVisualisation = bouton("Visualisation prévisionel");
    boutons->addStretch(1);

    auto* corps = new QHBoxLayout(PanelCadreGrille);
    corps->setContentsMargins(0, 0, 0, 0);
    auto* editeur = new QWidget(PanelCadreGrille);
    // Active finds the editor by this name to enable or disable it as a whole, so the two names
    // must stay the same.
    editeur->setObjectName(QStringLiteral("PanelEdition"));
    editeur->setFixedWidth(380);
    auto* form = new QFormLayout(editeur);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    Libelle = new QLineEdit(editeur);
    form->addRow(QStringLiteral("Libellé :"), Libelle);
    Compte = new QComboBox(editeur);
    form->addRow(QStringLiteral("Poste (affectation sur plan comptable officiel) :"), Compte);
    ContrePartie = new QComboBox(editeur);
    form->addRow(QStringLiteral("Compte de contrepartie :"), ContrePartie);
    Montant = new QLineEdit(editeur);
    form->addRow(QStringLiteral("Montant HT"), Montant);
    auto* tva = new QGroupBox(QStringLiteral("Activer la TVA sur les générations"), editeur);
    auto* tvaForm = new QHBoxLayout(tva);
    AvecTVA = new QCheckBox(tva);
    TauxTVA = new QDoubleSpinBox(tva);
    TauxTVA->setSuffix(QStringLiteral(" %"));
    TauxTVA->setRange(0, 100);
    CompteTVA = new QComboBox(tva);
    tvaForm->addWidget(AvecTVA);
    tvaForm->addWidget(TauxTVA);
    tvaForm->addWidget(CompteTVA, 1);
    form->addRow(tva);
    Periode = new QComboBox(editeur);
    // The index in this list is cast to TPeriode by Lit and back by Affiche, so the order of the
    // texts must follow the order of the enumeration.
    for (const char* texte : {"Mensuel", "Trimestriel", "Semestriel", "Annuellement"}) {
        Periode->addItem(QString::fromUtf8(texte));
    }
    form->addRow(QStringLiteral("Périodicité :"), Periode);
    DateReference = ChampDate(editeur, false);
    form->addRow(QStringLiteral("Date (1ére saisie)"), DateReference);
    DateFin = ChampDate(editeur, true);
    form->addRow(QStringLiteral("Date de fin"), DateFin);
    DateFinCreationSaisie = ChampDate(editeur, true);
    form->addRow(QStringLiteral("Date derniére saisie créée"), DateFinCreationSaisie);
    for (int i = 0; i < 3; ++i) {
        Analytique[i] = new QLineEdit(editeur);
        form->addRow(QStringLiteral("Analytique %1 :").arg(i + 1), Analytique[i]);
    }
    Estimee = new QCheckBox(QStringLiteral("Estimée ?"), editeur);
    Mutualise = new QCheckBox(QStringLiteral("Mutualisée"), editeur);
    auto* cases = new QHBoxLayout;
    cases->addWidget(Estimee);
    cases->addWidget(Mutualise);
    form->addRow(cases);
    Libre = new QLineEdit(editeur);
    form->addRow(QStringLiteral("Information complémentaire :"), Libre);
    DatesCreees = new QPlainTextEdit(editeur);
    DatesACreer = new QPlainTextEdit(editeur);
    for (auto* memo : {DatesCreees, DatesACreer}) {
        memo->setReadOnly(true);
        memo->setMaximumHeight(90);
    }
    form->addRow(QStringLiteral("Dates créées (extra-comptable) :"), DatesCreees);
    form->addRow(QStringLiteral("Dates à créer :"), DatesACreer);
    corps->addWidget(editeur);

    connect(BNouveau, &QPushButton::clicked, this, Guarded([this] { Nouveau(); }));
    connect(BValider, &QPushButton::clicked, this, Guarded([this] { Valider(); }));
    connect(BAnnuler, &QPushButton::clicked, this, Guarded([this] { Annuler(); }));
    connect(BEffacer, &QPushButton::clicked, this, Guarded([this] { Effacer(); }));
    // The dialog is modal, so the reload runs once it is closed and shows what it changed in the
    // lines, with the same line kept current.
    connect(BCreer, &QPushButton::clicked, this, Guarded([this] {
                TCreationSaisieCyclique::CreationSaisiePrevisionelle(*Base(), this);
                Recharge(courante_ ? courante_->ID : 0);
            }));
    connect(BVisualisation, &QPushButton::clicked, this,
            Guarded([this] { TPrevisualisationSaisieCyclique::CreationSaisiePrevisionelle(*Base(), this); }));
    // Ticking the box proposes a rate of 20 and unticking puts it back to 0. toggled also fires
    // when Affiche or Nouveau sets the box, and without the test on affichage_ a saved rate of 5.5
    // would turn the screen to edit mode on mere display.
    connect(AvecTVA, &QCheckBox::toggled, this, [this](bool coche) {
        if (affichage_) {
            return;
        }
        enSaisie_ = true;
        TauxTVA->setValue(coche ? 20.0 : 0.0);
        Active();
    });
    // a change of the editor puts the line in edit mode
    const auto change = [this] {
        if (!affichage_) {
            enSaisie_ = true;
            Active();
        }
    };
    // textEdited, activated and clicked fire for the person's actions and not for setText,
    // setCurrentIndex or setChecked. The rate and the dates below have no such signal, which is
    // why change tests affichage_.
    for (QLineEdit* champ : {Libelle, Montant, Libre, Analytique[0], Analytique[1], Analytique[2]}) {
        connect(champ, &QLineEdit::textEdited, this, change);
    }
    for (QComboBox* combo : {Compte, ContrePartie, CompteTVA, Periode}) {
        connect(combo, &QComboBox::activated, this, change);
    }
    for (QCheckBox* box : {Estimee, Mutualise}) {
        connect(box, &QCheckBox::clicked, this, change);
    }
    connect(TauxTVA, &QDoubleSpinBox::valueChanged, this, change);
    for (QDateEdit* champ : {DateReference, DateFin, DateFinCreationSaisie}) {
        connect(champ, &QDateEdit::dateChanged, this, change);
        // The dates are put in order when the person leaves the field, not at each keystroke, so a
        // date half typed is not corrected under their hands.
        connect(champ, &QDateEdit::editingFinished, this, Guarded([this] { RegleDates(); }));
    }
}

// The grid works on table_, which is destroyed after this body, so the grid has to go first.
TCadrePrevisionels::~TCadrePrevisionels()
{
    delete FCadreGrille;
}

// Opens the screen on the current sector. A screen already connected is closed first, and that may
// throw EAbort if the person wants to stay on an unsaved line; nothing has been replaced by then.
void TCadrePrevisionels::Connect(session::IBaseComptable* Base,
                                 const foundation::TArrayVarRec& InfoComplementaire)
{
    if (Connecter()) {
        DeConnect(false);
    }
    TFrameCadreDetail::Connect(Base, InfoComplementaire);
    // The account lists are filled before the first Affiche, because Choisit can only select a
    // number that is already in its list.
    RemplitComptes(*Base, Compte, "6", "7");
    RemplitComptes(*Base, ContrePartie, "4", "5");
    RemplitComptes(*Base, CompteTVA, "445", "445");
    table_ =
        Base->Connection().CreateMemoryTable("Previsionnel", "Secteur=:Sec", {Value(Base->SecteurCourant())});
    // Moving to another row shows it in the editor. During an edit the move is ignored, otherwise
    // the values being typed would be overwritten by those of the new row.
    table_->AfterScroll = [this](data::TQDCustomDataSet&) {
        if (!enSaisie_) {
            RunHandler([this] { Affiche(); });
        }
    };
    FCadreGrille = new TCadreGrille_ArDeLaFC(Base, PanelCadreGrille);
    FCadreGrille->SetConfiguration(TGrilleConfiguration::gcPrevisionnel);
    // If the grid cannot be connected it is removed again and the error goes on to the caller,
    // before SetConnecter marks the screen as open.
    try {
        // Inserted at index 0 so that the grid stands to the left of the editor, which the
        // constructor added, and takes the remaining width.
        static_cast<QHBoxLayout*>(PanelCadreGrille->layout())->insertWidget(0, FCadreGrille, 1);
        FCadreGrille->Connect("Previsionnel", table_.get(), "CadrePrevisionnel", true);
    } catch (...) {
        delete FCadreGrille;
        FCadreGrille = nullptr;
        throw;
    }
    SetConnecter(true);
    show();
    table_->First();
    Affiche();
}

// Closes the screen. The question on an unsaved line comes before anything is released, both
// because EAbort must leave the screen usable and because Valider reloads the table and the grid
// when it saves. With Forcee the question is skipped and the entry is dropped.
void TCadrePrevisionels::DeConnect(bool Forcee)
{
    if (enSaisie_ && !Forcee) {
        // the question of a record left modified: an existing line is edited, a new one inserted
        const int etat = courante_ && courante_->ID > 0 ? session::ControleurEcran::kEtatEdition
                                                        : session::ControleurEcran::kEtatInsertion;
        // No leaves the line as it was: nothing of it was written
        if (!session::ConfirmeAbandonSaisie(etat, true, [this] { return Valider(); }, {})) {
            throw foundation::EAbort();
        }
    }
    enSaisie_ = false;
    // The grid is deleted before the table it displays.
    delete FCadreGrille;
    FCadreGrille = nullptr;
    table_.reset();
    hide();
    SetConnecter(false);
}

// Reads the sector's lines again and goes to the line ID, or to the first row when ID is 0 or no
// longer found. It ends any edit without saving, which is how Annuler gives up the typed values.
void TCadrePrevisionels::Recharge(std::int64_t ID)
{
    // Cleared before the table moves, since AfterScroll does nothing while an edit is on.
    enSaisie_ = false;
    auto nouvelle = Base()->Connection().CreateMemory(
        "SELECT * FROM Previsionnel WHERE Secteur=:s ORDER BY ID", {Value(Base()->SecteurCourant())});
    // The same table object is refilled rather than replaced, so its AfterScroll handler stays in
    // place; the grid is then given the table again.
    table_->Close();
    table_->LoadFromDataSet(*nouvelle);
    table_->Open();
    if (ID <= 0 || !table_->Locate("ID", {Value(ID)})) {
        table_->First();
    }
    FCadreGrille->SetDataset(table_.get());
    Affiche();
}

// Fills the editor from the row under the cursor. The record is read again from the server by its
// ID instead of being taken from the grid's table; if there is no row or the read fails, courante_
// stays empty and the editor shows a blank line.
void TCadrePrevisionels::Affiche()
{
    courante_.reset();
    if (table_ && !table_->IsEmpty()) {
        data::TSQLPrevisionnel ligne;
        if (Base()->RestClient().Retrieve(table_->FieldValue("ID").ToInt64(), ligne)) {
            courante_ = ligne;
        }
    }
    // From here the changes come from the program. Without the flag the rate, date and VAT box
    // signals would put the line in edit mode.
    affichage_ = true;
    const data::TSQLPrevisionnel vide;
    const auto& l = courante_ ? *courante_ : vide;
    Libelle->setText(ToQString(l.Libelle));
    Choisit(Compte, l.Compte);
    Choisit(ContrePartie, l.ContrePartie);
    Montant->setText(
        ToQString(foundation::FormatCurr("0.00", l.Montant, foundation::FrenchFormatSettings())));
    // Whether VAT applies is not stored as such: a rate above zero means it does.
    AvecTVA->setChecked(l.TauxTVA > Money());
    TauxTVA->setValue(l.TauxTVA.ToDouble());
    Choisit(CompteTVA, l.CompteTVA);
    Periode->setCurrentIndex(static_cast<int>(l.Periode));
    // A line without a first date is shown with the first day of the year, so the field, which has
    // no blank state, still gets a usable date.
    MetDate(DateReference, l.DateReference.IsNoDate() ? Base()->DebutExercice() : l.DateReference);
    MetDate(DateFin, l.DateFin);
    MetDate(DateFinCreationSaisie, l.DateFinCreationSaisie);
    const std::string* codes[] = {&l.CompteAnalytique1, &l.CompteAnalytique2, &l.CompteAnalytique3};
    for (int i = 0; i < 3; ++i) {
        Analytique[i]->setText(ToQString(*codes[i]));
    }
    Estimee->setChecked(l.Estimee);
    Mutualise->setChecked(l.Mutualise);
    Libre->setText(ToQString(l.Libre));
    const auto dates =
        courante_ ? DatesPrevision(l, Base()->DebutExercice(), Base()->FinExercice()) : TDatesPrevision();
    DatesCreees->setPlainText(Lignes(dates.Creees));
    DatesACreer->setPlainText(Lignes(dates.ACreer));
    affichage_ = false;
    // Called after courante_ is set and the flag is lowered, as the buttons depend on the line
    // just loaded.
    Active();
}

// Sets what can be used from three facts: the right to edit, an edit in progress, and a current
// line. Without the right everything that writes is off. During an edit only Valider and Annuler
// remain among the writing buttons, and the grid is locked so that the row cannot change.
void TCadrePrevisionels::Active()
{
    const bool edition = Base() != nullptr && Base()->Autorisations().Droits().DroitsCompta.Contains(
                                                  data::TDroitCompta::dcEdition);
    const bool lignes = courante_.has_value();
    BNouveau->setEnabled(edition && !enSaisie_);
    BCreer->setEnabled(edition && !enSaisie_);
    BValider->setEnabled(edition && enSaisie_);
    BAnnuler->setEnabled(edition && enSaisie_);
    BEffacer->setEnabled(edition && !enSaisie_ && lignes);
    // With no line the editor is closed, and Nouveau is the way in: it sets enSaisie_, which opens
    // it.
    PanelCadreGrille->findChild<QWidget*>(QStringLiteral("PanelEdition"))
        ->setEnabled(edition && (lignes || enSaisie_));
    TauxTVA->setEnabled(AvecTVA->isChecked());
    CompteTVA->setEnabled(AvecTVA->isChecked());
    if (FCadreGrille != nullptr) {
        FCadreGrille->setEnabled(!enSaisie_);
    }
}

// Runs when a date field is left during an edit. A blank date stays blank; an earlier one is
// raised to the first date, so with a first date of 15/03 an end date of 01/02 becomes 15/03.
void TCadrePrevisionels::RegleDates()
{
    if (!enSaisie_) {
        return;
    }
    const TDateTime reference = DateDe(DateReference);
    for (QDateEdit* champ : {DateFin, DateFinCreationSaisie}) {
        const TDateTime date = DateDe(champ);
        if (!date.IsNoDate() && date < reference) {
            MetDate(champ, reference);
        }
    }
    // The two lists are computed from a temporary line read from the editor, so the person sees
    // the effect of the dates before anything is saved.
    data::TSQLPrevisionnel ligne;
    Lit(ligne);
    const auto dates = DatesPrevision(ligne, Base()->DebutExercice(), Base()->FinExercice());
    DatesCreees->setPlainText(Lignes(dates.Creees));
    DatesACreer->setPlainText(Lignes(dates.ACreer));
}

// Copies the editor into the line and leaves the fields that have no widget, such as ID and
// Secteur, as they are. A caller that means to save must therefore start from courante_.
void TCadrePrevisionels::Lit(data::TSQLPrevisionnel& Ligne) const
{
    Ligne.Libelle = ToStdString(Libelle->text());
    Ligne.Compte = Numero(Compte);
    Ligne.ContrePartie = Numero(ContrePartie);
    // Text that is not an amount becomes zero, which VerifiePrevision then refuses. Halves go to
    // the even cent: 12.345 gives 12.34 and 12.355 gives 12.36.
    Ligne.Montant = foundation::StrToMontantDef(ToStdString(Montant->text()), Money())
                        .Rounded(foundation::Rounding::HalfEvenToCent);
    Ligne.TauxTVA = Money::FromDouble(TauxTVA->value());
    Ligne.CompteTVA = Numero(CompteTVA);
    // A combo box without a selection has index -1; it is read as the first period.
    Ligne.Periode = static_cast<data::TPeriode>(std::max(Periode->currentIndex(), 0));
    Ligne.DateReference = DateDe(DateReference);
    Ligne.DateFin = DateDe(DateFin);
    Ligne.DateFinCreationSaisie = DateDe(DateFinCreationSaisie);
    Ligne.CompteAnalytique1 = ToStdString(Analytique[0]->text().trimmed());
    Ligne.CompteAnalytique2 = ToStdString(Analytique[1]->text().trimmed());
    Ligne.CompteAnalytique3 = ToStdString(Analytique[2]->text().trimmed());
    Ligne.Estimee = Estimee->isChecked();
    Ligne.Mutualise = Mutualise->isChecked();
    Ligne.Libre = ToStdString(Libre->text());
}

// Prepares a new line in the editor without writing it; Valider inserts it. The offer to copy is
// made only when there is a current line.
void TCadrePrevisionels::Nouveau()
{
    const bool recopie = courante_ && foundation::Interaction().MessageDialog(
                                          {"Voulez-vous recopier les valeurs de l'enregistrement courant ?",
                                           foundation::DialogType::Confirmation,
                                           foundation::kButtonsYesNo}) == foundation::Answer::Yes;
    data::TSQLPrevisionnel nouvelle;
    if (recopie) {
        nouvelle = *courante_;
        // An ID of 0 marks a line not yet in the database: Valider adds it instead of updating,
        // and DeConnect asks its question as for an insertion.
        nouvelle.ID = 0;
        // the copy starts with nothing made: its entries are its own
        nouvelle.DateFinCreationSaisie = TDateTime();
    }
    // Tested before courante_ or the widgets are touched, so a refusal leaves the current line on
    // screen.
    if (Base()->SecteurIsEditable()) {
        nouvelle.Secteur.value = Base()->SecteurCourant();
    } else {
        foundation::Interaction().MessageDialog(
            {"Action impossible sur ce secteur. Annulation en cours.", foundation::DialogType::Information});
        return;
    }
    nouvelle.TauxTVA = Money();
    nouvelle.CompteTVA.clear();
    courante_ = nouvelle;
    affichage_ = true;
    // For a copy the widgets need no filling: the button is enabled only outside an edit, so they
    // still show the line being copied.
    if (!recopie) {
        Libelle->clear();
        Choisit(Compte, {});
        Choisit(ContrePartie, {});
        Montant->clear();
        Libre->clear();
        for (auto* code : Analytique) {
            code->setText(QStringLiteral("9999"));
        }
        MetDate(DateReference, Base()->DebutExercice());
        MetDate(DateFin, {});
        Periode->setCurrentIndex(0);
    }
    // Done for a copy as well as for a blank line: VAT has to be chosen again, and no entry has
    // been made yet.
    AvecTVA->setChecked(false);
    TauxTVA->setValue(0);
    Choisit(CompteTVA, {});
    MetDate(DateFinCreationSaisie, {});
    affichage_ = false;
    enSaisie_ = true;
    Active();
}

// Saves the edited line and returns true only once it is written. DeConnect hands this method to
// its question as the way to save, so the result tells whether the entry went through.
bool TCadrePrevisionels::Valider()
{
    if (!enSaisie_ || !courante_) {
        return false;
    }
    // The work is done on a copy, so a refusal keeps courante_, the typed values and the edit mode
    // as they were.
    data::TSQLPrevisionnel ligne = *courante_;
    Lit(ligne);
    if (const std::string refus = VerifiePrevision(ligne, AvecTVA->isChecked()); !refus.empty()) {
        foundation::Interaction().MessageDialog({refus, foundation::DialogType::Information});
        return false;
    }
    auto& rest = Base()->RestClient();
    auto* piste = Base()->Autorisations().PisteAudit();
    const std::string table = data::TSQLRecord::SQLTableNameOf(data::TSQLPrevisionnel::StaticClass());
    if (ligne.ID > 0) {
        data::TSQLPrevisionnel avant;
        // The stored row is read before the update, because the audit trail needs the old values
        // beside the new ones.
        rest.Retrieve(ligne.ID, avant);
        if (piste != nullptr) {
            piste->RecordUpdate(table, avant, ligne, {});
        }
        rest.Update(ligne);
    } else {
        // The ID is given by the insertion, so the audit record comes after it, and Recharge can
        // then find the new line.
        ligne.ID = rest.Add(ligne);
        if (piste != nullptr) {
            piste->RecordAdd(table, ligne, {});
        }
    }
    Recharge(ligne.ID);
    return true;
}

// A new line still has ID 0, so giving it up goes back to the first row; an existing line is read
// again and stays current.
void TCadrePrevisionels::Annuler()
{
    Recharge(courante_ ? courante_->ID : 0);
}

// Deletes a saved line after confirmation. The audit trail receives the full record before the
// deletion, and the reload goes to the first row since the ID no longer exists.
void TCadrePrevisionels::Effacer()
{
    if (!courante_ || courante_->ID <= 0 ||
        foundation::Interaction().MessageDialog({"Etes-vous sur de vouloir effacer cette donnée ?",
                                                 foundation::DialogType::Confirmation,
                                                 foundation::kButtonsYesNo}) != foundation::Answer::Yes) {
        return;
    }
    if (auto* piste = Base()->Autorisations().PisteAudit()) {
        piste->RecordDelete(data::TSQLRecord::SQLTableNameOf(data::TSQLPrevisionnel::StaticClass()),
                            *courante_, {});
    }
    Base()->RestClient().Delete(data::TSQLPrevisionnel::StaticClass(), courante_->ID);
    Recharge(0);
}

// Builds the dialog, sets the starting period and loads the lines. Handlers on the choices are
// connected near the end, after the default buttons are checked, and Recharge runs last because it
// reads the dates and the choices.
TCreationSaisieCyclique::TCreationSaisieCyclique(session::IBaseComptable& Base, QWidget* parent)
    : QDialog(parent), FBase(Base)
{
    setObjectName(QStringLiteral("CreationSaisieCyclique"));
    setWindowTitle(QStringLiteral("Création des saisies à partir du prévisionnel"));
    resize(1000, 600);
    auto* disposition = new QVBoxLayout(this);
    auto* periode = new QHBoxLayout;
    periode->addWidget(
        new QLabel(QStringLiteral("Préparer la création des saisies sur la période du:"), this));
    edtDebutPeriode = ChampDate(this, false);
    edtFinPeriode = ChampDate(this, false);
    periode->addWidget(edtDebutPeriode);
    periode->addWidget(new QLabel(QStringLiteral("au"), this));
    periode->addWidget(edtFinPeriode);
    periode->addStretch(1);
    disposition->addLayout(periode);
    auto* groupe = new QHBoxLayout;
    Regroupement =
        new QCheckBox(QStringLiteral("Force le regroupement en une seul multi-ligne en date du"), this);
    edtdateForcage = ChampDate(this, false);
    groupe->addWidget(Regroupement);
    groupe->addWidget(edtdateForcage);
    groupe->addStretch(1);
    disposition->addLayout(groupe);
    auto* choix = new QHBoxLayout;
    // Makes a group of exclusive buttons whose ids are their places in the list, starting at 0,
    // with the first one checked. The ids are passed on as ChoixRecette and ChoixDepense, so
    // inserting or moving a text changes the meaning of the choice.
    const auto radios = [&](const char* titre, std::initializer_list<const char*> textes) {
        auto* boite = new QGroupBox(QString::fromUtf8(titre), this);
        auto* liste = new QHBoxLayout(boite);
        auto* groupeBoutons = new QButtonGroup(boite);
        int i = 0;
        for (const char* texte : textes) {
            auto* radio = new QRadioButton(QString::fromUtf8(texte), boite);
            groupeBoutons->addButton(radio, i++);
            liste->addWidget(radio);
        }
        groupeBoutons->button(0)->setChecked(true);
        choix->addWidget(boite);
        return groupeBoutons;
    };
    Recettes = radios("Type de saisie par défaut pour les recettes",
                      {"Recette", "Multi-lignes", "Bordereau de remise", "Facture", "Devis", "OD"});
    Depenses = radios("Type de saisie par défaut pour les dépenses", {"Dépense", "Multi-ligne", "OD"});
    disposition->addLayout(choix);
    Grille = new QTableWidget(0, 7, this);
    Grille->setHorizontalHeaderLabels({QString(), QStringLiteral("Date"), QStringLiteral("Libellé"),
                                       QStringLiteral("Mode"), QStringLiteral("Montant"),
                                       QStringLiteral("Compte"), QStringLiteral("Contrepartie")});
    Grille->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    Grille->setColumnWidth(3, 230);
    disposition->addWidget(Grille, 1);
    LblMessage = new QLabel(this);
    disposition->addWidget(LblMessage);
    auto* boutons = new QHBoxLayout;
    const auto bouton = [&](const char* texte, std::function<void()> action) {
        auto* b = new QPushButton(QString::fromUtf8(texte), this);
        connect(b, &QPushButton::clicked, this, Guarded(std::move(action)));
        boutons->addWidget(b);
    };
    bouton("Recharge", [this] { Recharge(); });
    // The grid is read first so that modes picked by hand reach lignes_ before the redraw; the
    // ticks are then set over what was read.
    bouton("Tout cocher", [this] {
        LitGrille();
        for (auto& l : lignes_) {
            l.Coche = true;
        }
        AffecteModes();
    });
    bouton("Tout Decocher", [this] {
        LitGrille();
        for (auto& l : lignes_) {
            l.Coche = false;
        }
        AffecteModes();
    });
    bouton("Marquer comme ayant été facturé", [this] { MarquerFacture(); });
    bouton("Faire", [this] {
        const std::string rapport = Faire();
        if (!rapport.empty()) {
            foundation::Interaction().MessageDialog({rapport, foundation::DialogType::Information});
        }
    });
    boutons->addStretch(1);
    bouton("Fermer", [this] { accept(); });
    disposition->addLayout(boutons);

    // the current month inside the year; a grouping on its last day
    const QDate aujourdhui = QDate::currentDate();
    const QDate debutMois(aujourdhui.year(), aujourdhui.month(), 1);
    // The first of next month less one day gives the right end whatever the length of the month:
    // from 01/02/2024 it goes to 01/03 and back to 29/02.
    const QDate finMois = debutMois.addMonths(1).addDays(-1);
    // The period is kept inside the year at both ends. Later changes of these two dates have no
    // handler: they take effect at the next Recharge.
    edtDebutPeriode->setDate(std::max(debutMois, VersQDate(Base.DebutExercice())));
    edtFinPeriode->setDate(std::min(finMois, VersQDate(Base.FinExercice())));
    edtdateForcage->setDate(finMois);
    connect(Regroupement, &QCheckBox::toggled, this, Guarded([this] {
                LitGrille();
                AffecteModes();
            }));
    for (QButtonGroup* groupeBoutons : {Recettes, Depenses}) {
        connect(groupeBoutons, &QButtonGroup::idClicked, this, Guarded([this] {
                    LitGrille();
                    AffecteModes();
                }));
    }
    // A tick changes which lines count, so the modes are worked out again. Affiche also changes
    // the items, and without the flag filling the grid would start another redraw from within
    // itself.
    connect(Grille, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!affichage_ && item->column() == 0) {
            RunHandler([this] {
                LitGrille();
                AffecteModes();
            });
        }
    });
    Recharge();
}

void TCreationSaisieCyclique::CreationSaisiePrevisionelle(session::IBaseComptable& Base, QWidget* parent)
{
    TCreationSaisieCyclique fenetre(Base, parent);
    fenetre.exec();
}

// Gives the date for invoices: today, or the date of the year's last numbered invoice if that is
// later, kept inside the year. With today 10/05 and a last invoice of 20/05 the result is 20/05;
// once the year is over it is the year's last day.
TDateTime TCreationSaisieCyclique::DateFacture()
{
    const Value derniere = FBase.Connection().ValueFromSQL(
        "SELECT max(DateOperation) FROM Multiligne WHERE (NumeroFacture>0) AND (Exercice=:e)",
        {Value(FBase.AnneeExercice())});
    TDateTime date = foundation::Date();
    // max() over no rows gives null, so a year without invoices keeps today's date.
    if (!derniere.IsNull()) {
        date = std::max(date, foundation::DateOf(derniere.ToDateTimeOr(date)));
    }
    return std::clamp(date, FBase.DebutExercice(), FBase.FinExercice());
}

// Builds lignes_ again from the forecasts and the chosen period. The grid is not read first, so
// ticks and modes set by hand are replaced.
void TCreationSaisieCyclique::Recharge()
{
    // the titles of the counterparts
    std::map<std::string, std::string> intitules;
    const auto comptes = FBase.Connection().CreateMemory(
        "SELECT Numero, Intitule FROM PlanComptableOfficiel WHERE (Exercice=:e) AND ((Numero LIKE :a) OR "
        "(Numero LIKE :b))",
        {Value(FBase.AnneeExercice()), Value("4%"), Value("5%")});
    for (comptes->First(); !comptes->Eof(); comptes->Next()) {
        intitules[comptes->FieldValue("Numero").ToTextOr("")] = comptes->FieldValue("Intitule").ToTextOr("");
    }
    lignes_ = accounting::ChargeOccurrences(FBase.RestClient().RetrieveRows<data::TSQLPrevisionnel>({}, {}),
                                            VersTDateTime(edtDebutPeriode->date()),
                                            VersTDateTime(edtFinPeriode->date()), intitules);
    AffecteModes();
}

// Works out the modes of lignes_ from the choices on screen, shows the message that comes back and
// redraws. It uses the vector and not the grid, so handlers that follow a change by the person
// call LitGrille first.
void TCreationSaisieCyclique::AffecteModes()
{
    accounting::TChoixModes choix;
    choix.Regroupement = Regroupement->isChecked();
    choix.ChoixRecette = Recettes->checkedId();
    choix.ChoixDepense = Depenses->checkedId();
    choix.DateFacture = DateFacture();
    // Choice 3 is "Facture" in the list of receipts. A grouping into an invoice takes the invoice
    // date, which replaces the date typed for the grouping.
    if (choix.Regroupement && choix.ChoixRecette == 3) {
        edtdateForcage->setDate(VersQDate(choix.DateFacture));
    }
    LblMessage->setText(ToQString(accounting::AffecteModes(lignes_, choix)));
    Affiche();
}

// Redraws the grid from lignes_, row n showing element n. LitGrille relies on that match, so the
// rows must not be sorted or filtered.
void TCreationSaisieCyclique::Affiche()
{
    affichage_ = true;
    Grille->setRowCount(static_cast<int>(lignes_.size()));
    const auto& format = foundation::FrenchFormatSettings();
    QStringList modes;
    for (const auto& mode : accounting::TextesModes()) {
        modes << ToQString(mode);
    }
    for (int row = 0; row < Grille->rowCount(); ++row) {
        const auto& l = lignes_[static_cast<std::size_t>(row)];
        auto* coche = new QTableWidgetItem;
        coche->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        coche->setCheckState(l.Coche ? Qt::Checked : Qt::Unchecked);
        Grille->setItem(row, 0, coche);
        const auto texte = [&](int column, const std::string& valeur) {
            auto* item = new QTableWidgetItem(ToQString(valeur));
            item->setFlags(Qt::ItemIsEnabled);
            Grille->setItem(row, column, item);
        };
        texte(1, foundation::FormatDateTime("dd/mm/yyyy", l.Date, format));
        texte(2, l.Libelle);
        texte(4, foundation::FormatCurr("# ### ##0.00 €", l.Montant, format));
        texte(5, l.Compte);
        texte(6, l.ContrePartie + " " + l.LibelleCompte);
        auto* mode = new QComboBox(Grille);
        mode->addItems(modes);
        // A mode missing from the usual list is added for its own row. Otherwise setCurrentText
        // would find nothing to select, the box would stay on its first entry, and LitGrille would
        // store that one instead.
        if (mode->findText(ToQString(l.Mode)) < 0) {
            mode->addItem(ToQString(l.Mode));
        }
        mode->setCurrentText(ToQString(l.Mode));
        // The mode can be changed only on a ticked line; ticking the line redraws the grid and
        // opens the box.
        mode->setEnabled(l.Coche);
        Grille->setCellWidget(row, 3, mode);
    }
    affichage_ = false;
}

// Brings the ticks and the modes back into lignes_, the two things that can be changed in the
// grid. The mode boxes have no handler of their own, so a mode picked by hand stays in the widget
// until this call.
void TCreationSaisieCyclique::LitGrille()
{
    for (int row = 0; row < Grille->rowCount() && row < static_cast<int>(lignes_.size()); ++row) {
        auto& l = lignes_[static_cast<std::size_t>(row)];
        l.Coche = Grille->item(row, 0)->checkState() == Qt::Checked;
        if (auto* mode = qobject_cast<QComboBox*>(Grille->cellWidget(row, 3))) {
            l.Mode = ToStdString(mode->currentText());
        }
    }
}

// Creates the entries and returns the report to show, or an empty text when the person cancels at
// the confirmation or at the label. Both questions come before CreeSaisies, so cancelling either
// one creates nothing.
std::string TCreationSaisieCyclique::Faire()
{
    LitGrille();
    if (foundation::Interaction().MessageDialog(
            {"Les saisies vont être générées\r\nmerci de confirmer sinon d'annuler",
             foundation::DialogType::Confirmation,
             foundation::ButtonSet{foundation::Button::Ok, foundation::Button::Cancel}}) !=
        foundation::Answer::Ok) {
        return {};
    }
    accounting::TOptionsCreation options;
    options.Choix.Regroupement = Regroupement->isChecked();
    options.Choix.ChoixRecette = Recettes->checkedId();
    options.Choix.ChoixDepense = Depenses->checkedId();
    options.DateRegroupement = VersTDateTime(edtdateForcage->date());
    // Asked through a callback, so the question on the gift appears only if the creation calls for
    // it. No settings base or no choice made gives nullopt. The pair holds nature first and forme
    // second, the reverse of the order in the call above.
    options.NatureFormeDon = [this]() -> std::optional<std::pair<int, int>> {
        auto* reglages = FBase.BaseParametrageServeur();
        int forme = 0;
        int nature = 0;
        if (reglages == nullptr || !TNatureFormeDon::ChoisirFormeNatureDon(*reglages, forme, nature)) {
            return std::nullopt;
        }
        return std::pair{nature, forme};
    };
    if (options.Choix.Regroupement) {
        const auto libelle =
            foundation::Interaction().InputBox({"Libelle du regroupement", "Libelle", {}, false});
        if (!libelle) {
            return {};
        }
        options.LibelleRegroupement = *libelle;
    }
    std::string rapport;
    // An error is turned into the report instead of leaving the method, so that Recharge still
    // runs and the grid shows the forecasts as they now stand.
    try {
        const auto resultat = accounting::CreeSaisies(FBase, lignes_, options);
        for (const auto& avertissement : resultat.Avertissements) {
            foundation::Interaction().MessageDialog({avertissement, foundation::DialogType::Warning});
        }
        rapport = resultat.Rapport;
    } catch (const std::exception& e) {
        rapport = e.what();
    }
    Recharge();
    return rapport;
}

// Hands the lines, with their ticks just read from the grid, to MarqueCreees after confirmation,
// without going through CreeSaisies. The reload then shows the occurrences as they stand after the
// marking.
void TCreationSaisieCyclique::MarquerFacture()
{
    LitGrille();
    if (foundation::Interaction().MessageDialog(
            {"Les saisies vont marquées comme facturées merci de confirmer sinon d'annuler",
             foundation::DialogType::Confirmation,
             foundation::ButtonSet{foundation::Button::Ok, foundation::Button::Cancel}}) !=
        foundation::Answer::Ok) {
        return;
    }
    accounting::MarqueCreees(FBase, lignes_);
    Recharge();
}

void RegisterCadrePrevisionels(FabriqueCadres& fabrique)
{
    // The screen is built when the factory calls the function, not at registration; it is kept
    // under the screen's number.
    fabrique.Enregistre(TCadrePrevisionels::kNumeroEcran,
                        [](QWidget* owner) { return std::make_unique<TCadrePrevisionels>(owner); });
}

} // namespace ardela::ui
