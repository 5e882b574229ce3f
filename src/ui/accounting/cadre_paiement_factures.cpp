/*
 * Lists the invoices that have no payment date and records the payment of the one under the
 * cursor, with an accounting entry or as a date alone. Connect opens the table, and each cursor
 * move refreshes the labels. Both payment methods ask the base again whether the invoice is
 * already paid, write the date in an audited transaction, then read the list again so that the
 * paid row drops out. With an entry, the date goes in before the entry is generated and is taken
 * back on failure, so the cursor must stay on that row until the outcome is known.
 */
#include "ui/accounting/cadre_paiement_factures.h"

#include "accounting/saisie/compta_lignes.h"
#include "accounting/saisie/gere_multiligne.h"
#include "data/audit/piste_audit.h"
#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_query.h"
#include "data/datasets/edit_guard.h"
#include "data/model/records_accounting.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/format.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/foundation/qt_text.h"
#include "ui/foundation/run_handler.h"
#include "ui/lists/cadre_grille_ardela_fc.h"

#include <QDate>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace ardela::ui {

namespace {

using foundation::Money;
using foundation::TDateTime;
using foundation::Value;

} // namespace

// Builds the widgets only. FTable stays null until Connect, so the payment methods and the label
// refresh test it first.
TCadrePaiementFactures::TCadrePaiementFactures(QWidget* owner) : TFrameCadreDetail(owner)
{
    setObjectName(QStringLiteral("CadrePaiementFactures"));
    PanelBoutton->hide();
    auto* disposition = new QVBoxLayout(PanelCadreGrille);
    disposition->setContentsMargins(0, 0, 0, 0);
    Panel11 = new QWidget(PanelCadreGrille);
    Panel11->setObjectName(QStringLiteral("Panel11"));
    new QVBoxLayout(Panel11);
    disposition->addWidget(Panel11, 1);

    Panel10 = new QWidget(PanelCadreGrille);
    Panel10->setObjectName(QStringLiteral("Panel10"));
    auto* informations = new QVBoxLayout(Panel10);
    Label1 = new QLabel(Panel10);
    Label2 = new QLabel(Panel10);
    Label3 = new QLabel(Panel10);
    for (QLabel* label : {Label1, Label2, Label3}) {
        informations->addWidget(label);
    }
    auto* ligneDate = new QHBoxLayout;
    ligneDate->addWidget(new QLabel(QStringLiteral("Date de l'opération :"), Panel10));
    JvDateEdit1 = new QDateEdit(Panel10);
    JvDateEdit1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    JvDateEdit1->setCalendarPopup(true);
    ligneDate->addWidget(JvDateEdit1);
    ligneDate->addStretch();
    informations->addLayout(ligneDate);
    auto* boutons = new QHBoxLayout;
    BtEnregistrePaiement =
        new QPushButton(QStringLiteral("Enregistrer le paiement de cette facture"), Panel10);
    BtMarquePayee = new QPushButton(QStringLiteral("Juste marqué comme payée"), Panel10);
    boutons->addWidget(BtEnregistrePaiement);
    boutons->addWidget(BtMarquePayee);
    boutons->addStretch();
    informations->addLayout(boutons);
    disposition->addWidget(Panel10);

    connect(BtEnregistrePaiement, &QPushButton::clicked, this,
            [this] { RunHandler([this] { EnregistrePaiement(); }); });
    connect(BtMarquePayee, &QPushButton::clicked, this, [this] { RunHandler([this] { MarquePayee(); }); });
}

TCadrePaiementFactures::~TCadrePaiementFactures() = default;

void TCadrePaiementFactures::Connect(session::IBaseComptable* Base,
                                     const foundation::TArrayVarRec& InfoComplementaire)
{
    TFrameCadreDetail::Connect(Base, InfoComplementaire);
    // The grid goes before the table, because it was given a raw pointer to it; DeConnect keeps
    // the same order. Dropping both here also lets Connect run again, on the same base or another.
    FCadreGrille.reset();
    FTable.reset();
    fBase = Base;
    FTable = data::CreateTable(Base->Connection(),
                               data::TSQLRecord::SQLTableNameOf(data::TSQLMultiligne::StaticClass()),
                               "(TypeMultiligne=:type) and (DatePaiement is null)",
                               {Value(static_cast<int>(foundation::TMultiLigneType::MultiLigneFacture))});
    if (!FTable->Active()) {
        FTable->Open();
    }
    // The refresh dereferences fBase as soon as the table has a row, so fBase has to be set before
    // this handler is installed.
    FTable->AfterScroll = [this](data::TQDCustomDataSet&) { RafraichitInformations(); };

    FCadreGrille = std::make_unique<TCadreGrille_ArDeLaFC>(Base, Panel11);
    FCadreGrille->SetConfiguration(TGrilleConfiguration::gcMultiligne);
    FCadreGrille->SetExportDirDefault(Base->Fichiers().CheminExportDefault());
    FCadreGrille->SetChampsInitiaux("DateOperation,Libelle,TotalCredit");
    Panel11->layout()->addWidget(FCadreGrille.get());
    FCadreGrille->Connect("Vue_CadreMultiligne", FTable.get(), "VueFacturePaiement", false);

    // The labels are filled once by hand here, so the first invoice is described without waiting
    // for a cursor move.
    SetDateOperation(Base->Maintenant());
    RafraichitInformations();
    SetConnecter(true);
}

void TCadrePaiementFactures::Connect(session::IBaseComptable& Base)
{
    Connect(&Base, {});
}

void TCadrePaiementFactures::DeConnect(bool /*Forcee*/)
{
    FCadreGrille.reset();
    FTable.reset();
    SetConnecter(false);
}

void TCadrePaiementFactures::RafraichitInformations()
{
    // A missing table and an empty list are treated alike: the labels are blanked and nothing is
    // read from a row that does not exist. This happens after DeConnect, or once the last invoice
    // has been paid.
    if (!FTable || FTable->IsEmpty()) {
        for (QLabel* label : {Label1, Label2, Label3}) {
            label->clear();
        }
        return;
    }
    Label1->setText(ToQString(FTable->FieldValue("Libelle").ToTextOr("")));
    const auto numero = FTable->FieldValue("Numero").ToInt64();
    Label2->setText(
        ToQString("A payer par \"" + accounting::IntituleContrePartieMultiligne(*fBase, numero) + "\""));
    Label3->setText(
        ToQString("Montant : " + foundation::FormatCurr("# ### ##0.00 €",
                                                        FTable->FieldValue("TotalDebit").ToMoneyOr(Money()),
                                                        foundation::FrenchFormatSettings())));
}

// Only the day comes back, with no time of day: a date set as 5 March 14:30 through
// SetDateOperation is read here as 5 March.
TDateTime TCadrePaiementFactures::DateOperation() const
{
    const QDate jour = JvDateEdit1->date();
    return foundation::EncodeDate(jour.year(), jour.month(), jour.day());
}

void TCadrePaiementFactures::SetDateOperation(TDateTime Date)
{
    const auto jour = foundation::DecodeDate(Date);
    JvDateEdit1->setDate(QDate(jour.Year, jour.Month, jour.Day));
}

bool TCadrePaiementFactures::DejaPayee()
{
    // the list may be older than another window's or another user's payment
    foundation::Value date;
    fBase->Connection().TryValueFromSQL("SELECT DatePaiement FROM multiligne WHERE ID=:id",
                                        {Value(FTable->FieldValue("ID").ToInt64())}, date);
    // A null date means the invoice is still unpaid in the base. Otherwise the person is told and
    // the list is read again, which may move the cursor to another invoice, so callers must stop
    // when this returns true.
    if (date.HoldsNoValue()) {
        return false;
    }
    foundation::Interaction().MessageDialog(
        {kDejaPayee, foundation::DialogType::Information, foundation::kButtonsOk});
    RelitListe();
    return true;
}

bool TCadrePaiementFactures::EnregistrePaiement()
{
    if (!FTable || FTable->IsEmpty()) {
        return false;
    }
    // Everything the entry needs is copied from the row before the bank is asked for, so the entry
    // keeps describing the invoice that was current when the button was pressed.
    const TDateTime date = DateOperation();
    const std::string numeroPiece = FTable->FieldValue("NumeroPiece").ToTextOr("");
    const auto numero = FTable->FieldValue("Numero").ToInt64();
    const Money montant = FTable->FieldValue("TotalDebit").ToMoneyOr(Money());
    // The entry's label joins the piece number, the invoice's label and a suffix: piece F12 with
    // label Chaises gives "F12 Chaises - Paiement".
    accounting::TComptaLignes lignes(numeroPiece + " " + FTable->FieldValue("Libelle").ToTextOr("") +
                                         " - Paiement",
                                     foundation::TSaisieProprietaire::spDefault, date, *fBase, numeroPiece);
    // The credit on the invoice's counterpart account and the bank debit below use the same
    // amount, which keeps the entry balanced.
    lignes.AddCredit(accounting::CompteContrePartieMultiligne(*fBase, numero), montant, "9999", "9999",
                     "9999", "client");
    std::string banque;
    // The bank is chosen first and the paid check comes after it, so the time the person spends
    // choosing is covered by the check. A cancelled choice returns at once, without the check; in
    // both cases nothing has been written yet.
    if (!lignes.AddDebitBanque(montant, "banque", banque) || DejaPayee()) {
        return false;
    }
    // the invoice is taken first, so that no second payment can start; a payment that fails
    // gives it back
    EcritDatePaiement(Value(foundation::DateOf(date)), "Paiement de la facture");
    lignes.DateMutualisation = fBase->Maintenant();
    try {
        lignes.Genere(false, foundation::TMultiLigneType::MultiLigneClassique);
    } catch (const foundation::EAbort&) {
        // the entry is stored and the person told that its ledger lines wait: the invoice is paid
        RelitListe();
        throw;
    } catch (...) {
        // The date is taken back on the table's current row. This reaches the right invoice
        // because the list has not been read again since the date was written; a refresh before
        // this point could move the cursor.
        EcritDatePaiement(Value::Null(), "Paiement de la facture annulé");
        throw;
    }
    // Generation can also fail without throwing and leave an error flag. That case gives the
    // invoice back too, then raises with the stored message so the caller sees a failure either
    // way.
    if (lignes.GenereError()) {
        EcritDatePaiement(Value::Null(), "Paiement de la facture annulé");
        throw accounting::EComptaLignes(lignes.GenereErrorMsg());
    }
    RelitListe();
    return true;
}

bool TCadrePaiementFactures::MarquePayee()
{
    if (!FTable || FTable->IsEmpty() || DejaPayee()) {
        return false;
    }
    // Any answer other than Yes leaves the invoice as it was, and the list is not read again.
    if (foundation::Interaction().MessageDialog({kQuestionMarquePayee, foundation::DialogType::Confirmation,
                                                 foundation::kButtonsYesNo}) != foundation::Answer::Yes) {
        return false;
    }
    EcritDatePaiement(Value(foundation::DateOf(DateOperation())),
                      "Facture marquée comme payée sans paiement");
    RelitListe();
    return true;
}

void TCadrePaiementFactures::EcritDatePaiement(const Value& Date, const std::string& Description)
{
    auto& piste = fBase->PisteAuditDataset();
    // The three guards nest: transaction, then audited change, then edit. They are destroyed in
    // reverse order, so when something throws, the edit is left first and the transaction last.
    // Keep the declarations in this order.
    data::ConnectionTransaction transaction(fBase->Connection());
    data::TChangementAudite changement(piste);
    data::EditGuard edition(*FTable);
    FTable->SetFieldValue("DatePaiement", Date);
    // The trail row is recorded after the field has changed but before Post, while the row is
    // still being edited. Both belong to the same transaction, so the date and its trace are
    // committed together.
    piste.RecordUpdate(data::TSQLRecord::SQLTableNameOf(data::TSQLMultiligne::StaticClass()), *FTable,
                       Description);
    edition.Post();
    changement.Valide();
    transaction.Commit();
}

void TCadrePaiementFactures::RelitListe()
{
    FTable->Refresh();
    RafraichitInformations();
}

} // namespace ardela::ui
