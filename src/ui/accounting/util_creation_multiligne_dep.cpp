/*
 * Runs a dialog that turns a supplier's invoice, spread over several expense accounts with
 * optional VAT and payment, into accounting lines. Changes to the form lead to Calcule, then
 * Affiche, which reads the widgets again, computes operation_ and shows either the errors or a
 * debit and credit preview. GenereMultiLigne saves the form, computes once more and posts that
 * result, and poste_ then bars a second posting until the form changes. The form's state is kept
 * in fichier_, with each supplier's spread in a section named by the account number.
 */
#include "ui/accounting/util_creation_multiligne_dep.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_file_provider.h"
#include "data/connection/qd_memory_table.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/amount_text.h"
#include "foundation/format/format.h"
#include "foundation/messages/interaction.h"
#include "foundation/serialisation/bloque_file.h"
#include "session/config/info_config.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "session/roles/role_numerotation.h"
#include "ui/foundation/qt_dates.h"
#include "ui/foundation/qt_text.h"
#include "ui/foundation/run_handler.h"
#include "ui/shell/fabrique_cadres.h"
#include "ui/support/menu_aide.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <sstream>

namespace ardela::ui {

namespace {

using foundation::Money;
using foundation::TDateTime;
using foundation::Value;

constexpr const char* kFichier = "Facture.ini";
constexpr const char* kSection = "UCM_Dep";

// "number=label" items of a chart of the year: the visible terminal accounts of a class of the
// official chart, or every code of an analytic chart.
std::vector<std::string> Items(session::IBaseComptable& Base, const std::string& table,
                               const std::string& classe)
{
    // A table name cannot be a bound parameter, so it is joined into the text, and the callers
    // here pass literals. Values are bound.
    std::string sql = "SELECT Numero, Intitule FROM " + table + " WHERE (Exercice=:e)";
    std::vector<Value> parametres{Value(Base.AnneeExercice())};
    // The class is a prefix: "6" becomes the pattern "6%", which matches 606 as well as 6251. An
    // empty class adds no condition, so hidden codes of an analytic chart are listed too.
    if (!classe.empty()) {
        sql += " AND (Numero LIKE :n) AND (Visible=:v) AND (CompteTerminal=:t)";
        parametres.insert(parametres.end(), {Value(classe + "%"), Value(true), Value(true)});
    }
    const auto lignes = Base.Connection().CreateMemory(sql + " ORDER BY Numero", parametres);
    std::vector<std::string> items;
    for (lignes->First(); !lignes->Eof(); lignes->Next()) {
        items.push_back(lignes->FieldValue("Numero").ToTextOr("") + "=" +
                        lignes->FieldValue("Intitule").ToTextOr(""));
    }
    return items;
}

// A drop-down of chart accounts (number and label), the number as its data.
void Remplit(QComboBox* combo, const std::vector<std::string>& items)
{
    combo->clear();
    for (const auto& item : items) {
        const std::string numero = accounting::CodeDe(item);
        const auto egal = item.find('=');
        // The item "401=Fournisseurs" is shown as "401 : Fournisseurs" with "401" as its data.
        // ChangeTiers looks for that same " : " to get the label back, so the two must change
        // together.
        combo->addItem(ToQString(numero + " : " + (egal == std::string::npos ? "" : item.substr(egal + 1))),
                       ToQString(numero));
    }
}

void Choisit(QComboBox* combo, const std::string& numero)
{
    // A number absent from the list gives index -1, which leaves the combo without a selection;
    // Numero then returns an empty text.
    combo->setCurrentIndex(combo->findData(ToQString(numero)));
}

std::string Numero(const QComboBox* combo)
{
    return ToStdString(combo->currentData().toString());
}

QDateEdit* ChampDate(QWidget* parent)
{
    auto* champ = new QDateEdit(parent);
    champ->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    champ->setCalendarPopup(true);
    champ->setDate(QDate::currentDate());
    return champ;
}

std::string Euros(Money montant)
{
    return foundation::FormatCurr("# ### ##0.00 €", montant, foundation::FrenchFormatSettings());
}

} // namespace

TFrame_SaisieLigneCompta::TFrame_SaisieLigneCompta(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Frame_SaisieLigneCompta"));
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    auto* haut = new QHBoxLayout;
    haut->addWidget(new QLabel(QStringLiteral("Poste :"), this));
    haut->addStretch(1);
    SBColler = new QPushButton(QStringLiteral("+"), this);
    SBColler->setToolTip(QStringLiteral("Ajoute une ligne de ventilation"));
    SBEnlever = new QPushButton(QStringLiteral("-"), this);
    SBEnlever->setToolTip(QStringLiteral("Efface la ligne courante"));
    haut->addWidget(SBColler);
    haut->addWidget(SBEnlever);
    disposition->addLayout(haut);
    Poste = new QTableWidget(0, 6, this);
    Poste->setObjectName(QStringLiteral("Poste"));
    Poste->verticalHeader()->hide();
    const int largeurs[] = {20, 160, 90, 140, 140, 140};
    for (int i = 0; i < 6; ++i) {
        Poste->setColumnWidth(i, largeurs[i]);
    }
    disposition->addWidget(Poste, 1);
    connect(SBColler, &QPushButton::clicked, this, Guarded([this] { AjouteLigne(); }));
    connect(SBEnlever, &QPushButton::clicked, this, Guarded([this] { EnleveLigne(); }));
    // Amounts are the only cells whose edits count here. The combos emit Change themselves, and
    // the renumbering of column 0 in EnleveLigne also raises cellChanged, which this test lets
    // pass without a recalculation.
    connect(Poste, &QTableWidget::cellChanged, this, [this](int, int column) {
        if (column == 2) {
            emit Change();
        }
    });
}

void TFrame_SaisieLigneCompta::Connect(session::IBaseComptable& Base, const std::string& Classe)
{
    // The lists are kept because Ligne fills the combos of each new row from them. They must
    // therefore be loaded before the first row is added at the end of this method, and before
    // Charge is called.
    comptes_ = Items(Base, "PlanComptableOfficiel", Classe);
    const char* const tables[] = {"PlanAnalytique1", "PlanAnalytique2", "PlanAnalytique3"};
    QStringList titres{QString(), QStringLiteral("Compte"), QStringLiteral("Montant")};
    for (int i = 0; i < 3; ++i) {
        analytiques_[i] = Items(Base, tables[i], {});
        titres << ToQString("Analytique : " +
                            Base.getC_LABEL_PLAN_ANALYTIQUES(static_cast<foundation::TPlanAnalytiques>(i)));
    }
    Poste->setHorizontalHeaderLabels(titres);
    Poste->setRowCount(0);
    AjouteLigne();
}

QComboBox* TFrame_SaisieLigneCompta::Liste(int row, int column) const
{
    // Gives null for the index and amount columns, which hold plain items and no widget.
    return qobject_cast<QComboBox*>(Poste->cellWidget(row, column));
}

void TFrame_SaisieLigneCompta::Ligne(int row, const accounting::TCellulesPoste& poste)
{
    // Filling the cells would raise cellChanged for a row that is only half built. The blocker
    // holds that back, and the callers emit Change once when their rows are complete.
    const QSignalBlocker bloque(Poste);
    auto* index = new QTableWidgetItem(QString::number(row));
    index->setFlags(Qt::ItemIsEnabled);
    Poste->setItem(row, 0, index);
    Poste->setItem(row, 2, new QTableWidgetItem(ToQString(poste.Montant)));
    const std::string* codes[] = {&poste.Compte, &poste.Ana1, &poste.Ana2, &poste.Ana3};
    const int colonnes[] = {1, 3, 4, 5};
    for (int i = 0; i < 4; ++i) {
        // List 0 is the accounts and goes to column 1; lists 1 to 3 are analytiques_[0] to [2] and
        // go to columns 3 to 5, as column 2 is the amount.
        const auto& items = i == 0 ? comptes_ : analytiques_[i - 1];
        auto* liste = new QComboBox(Poste);
        for (const auto& item : items) {
            liste->addItem(ToQString(item));
        }
        // a stored code that no longer exists shows the first item
        int choisi = 0;
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (accounting::CodeDe(items[k]) == *codes[i]) {
                choisi = static_cast<int>(k);
            }
        }
        liste->setCurrentIndex(items.empty() ? -1 : choisi);
        // Connected after the initial choice, because the blocker above covers the table and not
        // this combo: connected earlier, the choice itself would emit Change.
        connect(liste, &QComboBox::currentIndexChanged, this, &TFrame_SaisieLigneCompta::Change);
        // The table takes ownership of the combo and deletes the one it replaces, so Charge can
        // refill existing rows.
        Poste->setCellWidget(row, colonnes[i], liste);
    }
}

void TFrame_SaisieLigneCompta::AjouteLigne()
{
    const int row = Poste->rowCount();
    Poste->insertRow(row);
    // Empty codes match no ordinary item, so a new row starts on the first account and the first
    // code of each chart, with an empty amount.
    Ligne(row, {});
    emit Change();
}

void TFrame_SaisieLigneCompta::EnleveLigne()
{
    const int row = Poste->currentRow();
    if (row < 0) {
        return;
    }
    Poste->removeRow(row);
    for (int i = 0; i < Poste->rowCount(); ++i) {
        // The index shown is the row's position counted from 0: with rows 0, 1 and 2, removing row
        // 1 turns the old 2 into 1. Column 0 has an item in each row because rows are always
        // filled through Ligne.
        Poste->item(i, 0)->setText(QString::number(i));
    }
    emit Change();
}

// The account and the analytic codes are returned as the combo's whole text, such as "606=Achats",
// and the amount as typed. With no rows left the result is empty.
std::vector<accounting::TCellulesPoste> TFrame_SaisieLigneCompta::Postes() const
{
    std::vector<accounting::TCellulesPoste> postes;
    for (int row = 0; row < Poste->rowCount(); ++row) {
        const auto texte = [&](int column) {
            auto* liste = Liste(row, column);
            return liste != nullptr ? ToStdString(liste->currentText()) : std::string();
        };
        const auto* montant = Poste->item(row, 2);
        postes.push_back({texte(1), montant != nullptr ? ToStdString(montant->text()) : std::string(),
                          texte(3), texte(4), texte(5)});
    }
    return postes;
}

void TFrame_SaisieLigneCompta::SetMontants(const std::vector<accounting::TCellulesPoste>& Postes)
{
    // Affiche calls this with the computed amounts. Without the blocker each write would emit
    // Change, which leads back to Calcule and so to Affiche again.
    const QSignalBlocker bloque(Poste);
    for (int row = 0; row < Poste->rowCount() && row < static_cast<int>(Postes.size()); ++row) {
        if (auto* montant = Poste->item(row, 2)) {
            montant->setText(ToQString(Postes[static_cast<std::size_t>(row)].Montant));
        }
    }
}

void TFrame_SaisieLigneCompta::Charge(const foundation::TBloqueFile& Fichier, const std::string& Section)
{
    const auto postes = accounting::ChargePostes(Fichier, Section);
    // Rows added here have no cells until Ligne fills them, and surplus rows disappear with their
    // combos. Change is emitted once, after the last row, so no listener reads a partly filled
    // table.
    Poste->setRowCount(static_cast<int>(postes.size()));
    for (std::size_t i = 0; i < postes.size(); ++i) {
        Ligne(static_cast<int>(i), postes[i]);
    }
    emit Change();
}

void TFrame_SaisieLigneCompta::Enregistre(foundation::TBloqueFile& Fichier, const std::string& Section) const
{
    accounting::EnregistrePostes(Fichier, Section, Postes());
}

TUtilCreationMultiligne_Dep::TUtilCreationMultiligne_Dep(session::IBaseComptable& Base, QWidget* parent)
    : QDialog(parent), FBase(Base), fichier_(Base.Fichiers().Bloquefile(kFichier, true))
{
    setObjectName(QStringLiteral("UtilCreationMultiligne_Dep"));
    setWindowTitle(QStringLiteral("Utilitaire de saisie de dépenses avec Tiers"));
    auto* disposition = new QVBoxLayout(this);
    auto* menus = new QMenuBar(this);
    aide_ = std::make_unique<TMenuAide>(&Base, menus->addMenu(QStringLiteral("Aide")),
                                        session::TypeEcranAide::ea_CreationMultiligne_Dep, this);
    disposition->setMenuBar(menus);

    auto* entete = new QFormLayout;
    CompteTiers = new QComboBox(this);
    CompteTiers->setObjectName(QStringLiteral("CompteTiers"));
    entete->addRow(QStringLiteral("Tiers :"), CompteTiers);
    auto* libelle = new QHBoxLayout;
    Libelle = new QLineEdit(this);
    Libelle->setObjectName(QStringLiteral("Libelle"));
    AutoLibelle = new QCheckBox(QStringLiteral("Construire automatiquement le libellé"), this);
    AutoLibelle->setChecked(true);
    libelle->addWidget(Libelle, 1);
    libelle->addWidget(AutoLibelle);
    entete->addRow(QStringLiteral("Libellé :"), libelle);
    NumeroPiece = new QLineEdit(this);
    NumeroPiece->setObjectName(QStringLiteral("NumeroPiece"));
    entete->addRow(QStringLiteral("N° pièce :"), NumeroPiece);
    DateOperation = ChampDate(this);
    DateOperation->setObjectName(QStringLiteral("DateOperation"));
    entete->addRow(QStringLiteral("Date opération :"), DateOperation);
    disposition->addLayout(entete);

    Frame_SaisieLigneCompta1 = new TFrame_SaisieLigneCompta(this);
    disposition->addWidget(Frame_SaisieLigneCompta1, 1);

    auto* options = new QGridLayout;
    ExisteTVA = new QCheckBox(QStringLiteral("TVA"), this);
    CompteTVA = new QComboBox(this);
    TauxTVA = new QDoubleSpinBox(this);
    TauxTVA->setSuffix(QStringLiteral(" %"));
    TauxTVA->setDecimals(2);
    TauxTVA->setRange(0, 100);
    MontantTVA = new QLineEdit(this);
    TVAManuel = new QCheckBox(QStringLiteral("mode manuel"), this);
    options->addWidget(ExisteTVA, 0, 0);
    options->addWidget(CompteTVA, 0, 1);
    options->addWidget(TauxTVA, 0, 2);
    options->addWidget(MontantTVA, 0, 3);
    options->addWidget(TVAManuel, 0, 4);
    EstPaye = new QCheckBox(QStringLiteral("Payé"), this);
    CompteBanque = new QComboBox(this);
    DatePaiement = ChampDate(this);
    options->addWidget(EstPaye, 1, 0);
    options->addWidget(CompteBanque, 1, 1);
    options->addWidget(DatePaiement, 1, 2);
    disposition->addLayout(options);

    auto* memos = new QGridLayout;
    memos->addWidget(new QLabel(QStringLiteral("DEBIT :"), this), 0, 0);
    memos->addWidget(new QLabel(QStringLiteral("CREDIT :"), this), 0, 1);
    MemoDebit = new QPlainTextEdit(this);
    MemoCredit = new QPlainTextEdit(this);
    for (auto* memo : {MemoDebit, MemoCredit}) {
        memo->setReadOnly(true);
        memo->setMaximumHeight(130);
    }
    memos->addWidget(MemoDebit, 1, 0);
    memos->addWidget(MemoCredit, 1, 1);
    TotalHT = new QLabel(this);
    TotalTTC = new QLabel(this);
    memos->addWidget(TotalHT, 2, 0);
    memos->addWidget(TotalTTC, 2, 1);
    disposition->addLayout(memos);
    Erreurs = new QLabel(this);
    Erreurs->setObjectName(QStringLiteral("Erreurs"));
    Erreurs->setStyleSheet(QStringLiteral("color: #c00000"));
    disposition->addWidget(Erreurs);

    auto* boutons = new QHBoxLayout;
    BGenerer = new QPushButton(QStringLiteral("Créer les lignes comptables"), this);
    BEnregistrePiece = new QPushButton(QStringLiteral("Enregistre piéce comptable"), this);
    BPQuitter = new QPushButton(QStringLiteral("Quitter"), this);
    boutons->addWidget(BGenerer);
    boutons->addWidget(BEnregistrePiece);
    boutons->addStretch(1);
    boutons->addWidget(BPQuitter);
    disposition->addLayout(boutons);

    // the accounts of the year
    Remplit(CompteTiers, Items(Base, "PlanComptableOfficiel", "40"));
    Remplit(CompteTVA, Items(Base, "PlanComptableOfficiel", "44"));
    std::vector<std::string> banques;
    // The classes are joined in this order, so the first item, used as the default bank when none
    // is stored, comes from class 50 if it has an account.
    for (const char* classe : {"50", "51", "53"}) {
        const auto items = Items(Base, "PlanComptableOfficiel", classe);
        banques.insert(banques.end(), items.begin(), items.end());
    }
    Remplit(CompteBanque, banques);
    Frame_SaisieLigneCompta1->Connect(Base, "6");
    // Needs the spread's lists, loaded by Connect just above, since it may load a supplier's rows.
    RestaureEtat();

    const auto calcule = [this] { RunHandler([this] { Calcule(); }); };
    connect(Frame_SaisieLigneCompta1, &TFrame_SaisieLigneCompta::Change, this, calcule);
    for (QComboBox* combo : {CompteTVA, CompteBanque}) {
        connect(combo, &QComboBox::currentIndexChanged, this, calcule);
    }
    // The supplier has its own handler because the rows must be exchanged before anything is
    // computed. ChangeTiers ends with Calcule, so the plain handler is not needed as well.
    connect(CompteTiers, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { ChangeTiers(); }); });
    for (QCheckBox* box : {ExisteTVA, EstPaye, TVAManuel, AutoLibelle}) {
        connect(box, &QCheckBox::toggled, this, calcule);
    }
    connect(TauxTVA, &QDoubleSpinBox::valueChanged, this, calcule);
    for (QLineEdit* champ : {Libelle, MontantTVA, NumeroPiece}) {
        // textEdited reports typing only. Affiche writes the VAT amount and ChangeTiers the label
        // with setText, and textChanged would turn those writes into further calculations.
        connect(champ, &QLineEdit::textEdited, this, calcule);
    }
    connect(DateOperation, &QDateEdit::dateChanged, this, [this](const QDate& jour) {
        // The payment date follows the operation date. If it already has that value, setDate emits
        // nothing, so the calculation is also called explicitly.
        DatePaiement->setDate(jour);
        RunHandler([this] { Calcule(); });
    });
    connect(DatePaiement, &QDateEdit::dateChanged, this, calcule);
    connect(BGenerer, &QPushButton::clicked, this, Guarded([this] { GenereMultiLigne(); }));
    connect(BEnregistrePiece, &QPushButton::clicked, this, Guarded([this] {
                FBase.Numerotation().EnregistrePiece(VersTDateTime(DateOperation->date()),
                                                     ToStdString(Libelle->text()),
                                                     ToStdString(NumeroPiece->text()));
            }));
    connect(BPQuitter, &QPushButton::clicked, this, Guarded([this] {
                // The state is saved here and before a posting; no other way out of the dialog
                // shown here calls EnregistreEtat.
                EnregistreEtat();
                accept();
            }));
    Calcule();
}

TUtilCreationMultiligne_Dep::~TUtilCreationMultiligne_Dep() = default;

void TUtilCreationMultiligne_Dep::Execute(session::IBaseComptable& Base, QWidget* parent)
{
    TUtilCreationMultiligne_Dep fenetre(Base, parent);
    fenetre.exec();
}

void TUtilCreationMultiligne_Dep::RestaureEtat()
{
    // Once connected, the date handler copies the operation date over the payment date, and the
    // supplier handler exchanges the rows. The blockers keep both out while stored values are put
    // back, and ChangeTiers is called once at the end instead.
    const QSignalBlocker a(CompteTiers);
    const QSignalBlocker b(DateOperation);
    const auto date = [&](const char* cle, QDateEdit* champ) {
        // The date on screen is the default, so a missing key leaves the current day set by
        // ChampDate.
        champ->setDate(VersQDate(fichier_.ReadDate(kSection, cle, VersTDateTime(champ->date()))));
    };
    date("DateOperation", DateOperation);
    date("DatePaiement", DatePaiement);
    AutoLibelle->setChecked(fichier_.ReadBool(kSection, "AutoLibelle", AutoLibelle->isChecked()));
    const std::string tiers = fichier_.ReadString(kSection, "Tiers", "");
    Choisit(CompteTiers, tiers);
    // A stored supplier that is no longer in the list leaves the combo unselected and the single
    // blank row from Connect in place. Otherwise tiersCharge_ is set at once, so that the closing
    // ChangeTiers does not load the same spread again.
    if (!tiers.empty() && CompteTiers->currentIndex() >= 0) {
        Frame_SaisieLigneCompta1->Charge(fichier_, tiers);
        tiersCharge_ = tiers;
    }
    ExisteTVA->setChecked(fichier_.ReadBool(kSection, "ExisteTva", false));
    if (ExisteTVA->isChecked()) {
        // Without a stored account the first of the list is taken; itemData on an empty list gives
        // an empty text, which selects nothing.
        Choisit(CompteTVA,
                fichier_.ReadString(kSection, "TVA_Compte", ToStdString(CompteTVA->itemData(0).toString())));
    } else {
        CompteTVA->setCurrentIndex(-1);
    }
    // The rate is looked for in three steps: the one stored with the form, then the configured
    // default, then 20 if that text cannot be read as an amount. The spin box limits the result to
    // 0 to 100.
    const Money taux = foundation::StrToMontantDef(
        FBase.Fichiers().InfoConfig().Texte("Compta_TauxTVADefaut"), Money::FromUnits(20));
    TauxTVA->setValue(fichier_.ReadExtended(kSection, "TVA_Taux", taux.ToDouble()));
    EstPaye->setChecked(fichier_.ReadBool(kSection, "EstPaye", false));
    if (EstPaye->isChecked()) {
        Choisit(CompteBanque, fichier_.ReadString(kSection, "CompteBanque",
                                                  ToStdString(CompteBanque->itemData(0).toString())));
    } else {
        CompteBanque->setCurrentIndex(-1);
    }
    ChangeTiers();
}

void TUtilCreationMultiligne_Dep::EnregistreEtat()
{
    fichier_.WriteDate(kSection, "DateOperation", VersTDateTime(DateOperation->date()));
    fichier_.WriteDate(kSection, "DatePaiement", VersTDateTime(DatePaiement->date()));
    fichier_.WriteBool(kSection, "AutoLibelle", AutoLibelle->isChecked());
    const std::string tiers = Numero(CompteTiers);
    fichier_.WriteString(kSection, "Tiers", tiers);
    fichier_.WriteBool(kSection, "ExisteTva", ExisteTVA->isChecked());
    fichier_.WriteString(kSection, "TVA_Compte", Numero(CompteTVA));
    fichier_.WriteExtended(kSection, "TVA_Taux", TauxTVA->value());
    fichier_.WriteBool(kSection, "EstPaye", EstPaye->isChecked());
    fichier_.WriteString(kSection, "CompteBanque", Numero(CompteBanque));
    // The section bears the supplier's account number, so without a supplier there is nowhere to
    // keep the rows.
    if (!tiers.empty()) {
        Frame_SaisieLigneCompta1->Enregistre(fichier_, tiers);
    }
    // the user's own copy: another user keeps his spreads
    std::stringstream contenu;
    // The whole of fichier_ is written, so the spreads that ChangeTiers put there for other
    // suppliers during the session are saved too.
    fichier_.SaveToStream(contenu);
    FBase.Fichiers().UserFile().FileFromStream(kFichier, contenu);
}

void TUtilCreationMultiligne_Dep::ChangeTiers()
{
    const std::string tiers = Numero(CompteTiers);
    // With no supplier selected, the rows and tiersCharge_ stay as they are, so the rows still
    // belong to the last supplier loaded.
    if (!tiers.empty() && tiers != tiersCharge_) {
        // the spread of the supplier left is kept before the next one is shown
        if (!tiersCharge_.empty()) {
            Frame_SaisieLigneCompta1->Enregistre(fichier_, tiersCharge_);
        }
        // A supplier without a section keeps the rows on screen as its starting spread; they are
        // stored under its own number when it is left or the state is saved.
        if (fichier_.SectionExists(tiers)) {
            Frame_SaisieLigneCompta1->Charge(fichier_, tiers);
        }
        tiersCharge_ = tiers;
    }
    // A label typed by hand survives a change of supplier when the automatic mode is off, but an
    // empty one is filled in either mode.
    if (!tiers.empty() && (AutoLibelle->isChecked() || Libelle->text().isEmpty())) {
        const std::string texte = ToStdString(CompteTiers->currentText());
        // Cuts the number off the item: "401 : Fournisseurs" gives "Fournisseurs", 3 being the
        // length of the separator. Only the first separator counts, so a label that contains " : "
        // itself stays whole.
        const auto separe = texte.find(" : ");
        Libelle->setText(ToQString(session::IBaseNumerotation::LibelleDepenseNormalise(
            VersTDateTime(DateOperation->date()),
            separe == std::string::npos ? texte : texte.substr(separe + 3))));
    }
    Calcule();
}

accounting::TSaisieDepenseTiers TUtilCreationMultiligne_Dep::Saisie() const
{
    accounting::TSaisieDepenseTiers saisie;
    saisie.DateOperation = VersTDateTime(DateOperation->date());
    saisie.DatePaiement = VersTDateTime(DatePaiement->date());
    saisie.Libelle = ToStdString(Libelle->text());
    saisie.Tiers = Numero(CompteTiers);
    saisie.ExisteTVA = ExisteTVA->isChecked();
    saisie.CompteTVA = Numero(CompteTVA);
    // Passed as the percentage shown, 20 and not 0.2.
    saisie.TauxTVA = TauxTVA->value();
    saisie.TVAManuel = TVAManuel->isChecked();
    // Text that is not an amount, or an empty field, counts as zero rather than raising an error.
    saisie.MontantTVA = foundation::StrToMontantDef(ToStdString(MontantTVA->text()), Money());
    saisie.EstPaye = EstPaye->isChecked();
    saisie.CompteBanque = Numero(CompteBanque);
    return saisie;
}

void TUtilCreationMultiligne_Dep::Active()
{
    Libelle->setReadOnly(AutoLibelle->isChecked());
    for (QWidget* champ : std::initializer_list<QWidget*>{CompteTVA, TauxTVA, MontantTVA, TVAManuel}) {
        champ->setEnabled(ExisteTVA->isChecked());
    }
    CompteBanque->setEnabled(EstPaye->isChecked());
    DatePaiement->setEnabled(EstPaye->isChecked());
}

void TUtilCreationMultiligne_Dep::Calcule()
{
    // A change of the form makes a new posting possible. GenereMultiLigne calls Affiche directly
    // so that its own recalculation does not lower this flag.
    poste_ = false;
    Affiche();
}

void TUtilCreationMultiligne_Dep::Affiche()
{
    Active();
    // Not const, because the same vector is handed to CalculeDepense and then written back to the
    // rows by SetMontants.
    auto postes = Frame_SaisieLigneCompta1->Postes();
    operation_ = accounting::CalculeDepense(Saisie(), postes);
    const auto& e = operation_.Erreurs;
    std::string erreurs;
    for (const std::string* texte : {&e.DateOperation, &e.Libelle, &e.Tiers, &e.TVA, &e.Banque, &e.Postes}) {
        if (!texte->empty()) {
            // The messages keep the order of the list above and are joined by " ; ", so two of
            // them read "A ; B".
            erreurs += (erreurs.empty() ? "" : " ; ") + *texte;
        }
    }
    Erreurs->setText(ToQString(erreurs));
    const bool complete = e.Aucune();
    // Posting needs a complete form not yet posted, whereas the document can still be registered
    // after the posting.
    BGenerer->setEnabled(complete && !poste_);
    BEnregistrePiece->setEnabled(complete);
    // The earlier preview is wiped so that no totals remain from values that have since changed.
    // operation_ cannot be posted in this state, since GenereMultiLigne checks the button disabled
    // just above.
    if (!complete) {
        MemoDebit->clear();
        MemoCredit->clear();
        TotalHT->clear();
        TotalTTC->clear();
        return;
    }
    Frame_SaisieLigneCompta1->SetMontants(postes);
    // In manual mode the amount is the person's input, read by Saisie, and must not be
    // overwritten. With VAT unticked the field keeps its last text.
    if (ExisteTVA->isChecked() && !TVAManuel->isChecked()) {
        MontantTVA->setText(
            ToQString(foundation::FormatCurr("0.00", operation_.TVA, foundation::FrenchFormatSettings())));
    }
    TotalHT->setText(ToQString("Total HT : " + Euros(operation_.TotalHT)));
    TotalTTC->setText(ToQString("Total TTC : " + Euros(operation_.TotalTTC)));
    std::string debit = accounting::ListeLignes(operation_.Principale, true);
    std::string credit = accounting::ListeLignes(operation_.Principale, false);
    if (!operation_.Paiement.empty()) {
        debit += "\n\n" + accounting::ListeLignes(operation_.Paiement, true);
        credit += "\n\n" + accounting::ListeLignes(operation_.Paiement, false);
    }
    MemoDebit->setPlainText(ToQString(debit));
    MemoCredit->setPlainText(ToQString(credit));
}

std::vector<std::int64_t> TUtilCreationMultiligne_Dep::GenereMultiLigne()
{
    // one invoice per click: the next comes with a change of the form
    if (poste_) {
        return {};
    }
    EnregistreEtat();
    // Computes operation_ again from the widgets, so that what is posted matches the Saisie()
    // passed with it. The button's state then tells whether the form was complete.
    Affiche();
    if (!BGenerer->isEnabled()) {
        return {};
    }
    const auto numeros = accounting::EnregistreDepense(FBase, Saisie(), operation_,
                                                       ToStdString(NumeroPiece->text().trimmed()));
    // Set only after the lines are recorded: if EnregistreDepense throws, the flag stays down and
    // the person can try again.
    poste_ = true;
    BGenerer->setEnabled(false);
    std::string texte;
    for (const auto numero : numeros) {
        // Numbers 12 and 13 give the message "12 13 ajoutée".
        texte += std::to_string(numero) + " ";
    }
    foundation::Interaction().MessageDialog({texte + "ajoutée", foundation::DialogType::Information});
    return numeros;
}

void RegisterUtilCreationMultiligneDep(FabriqueCadres& fabrique)
{
    fabrique.EnregistreUtilitaire(
        "ActionDepenseavecTiers",
        [](session::IBaseComptable& Base, QWidget* parent) -> std::optional<std::int64_t> {
            TUtilCreationMultiligne_Dep::Execute(Base, parent);
            // The dialog may post several entries or none, and no entry number is handed back to
            // the caller.
            return std::nullopt;
        });
}

} // namespace ardela::ui
