/*
 * Adds the payment of a donation to the person screen. Connect opens the lists of remittances and
 * receipt accounts and builds a memory table with one row; Paiement shows a dialog whose editors
 * write straight into that row, then turns the row into an accounting line and copies its bank
 * information to the person, in one transaction. The row lives from Connect to DeConnect, so what
 * was typed for one payment is still there for the next, apart from the bank information, which is
 * set afresh. Paiement therefore needs a connected screen.
 */
#include "ui/members/nominative_detail.h"

#include "accounting/saisie/gere_multiligne.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_vue.h"
#include "data/orm/scoped_transaction.h"
#include "foundation/core/date_time.h"
#include "foundation/messages/interaction.h"
#include "members/ecrans/cotisation_lirandel.h"
#include "members/gestion/contexte_membres.h"
#include "members/gestion/gere_personne.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/setting_base.h"
#include "session/rights/base_droits.h"
#include "session/roles/role_comptable.h"
#include "ui/members/cotisation_lirandel.h"
#include "ui/shell/fabrique_cadres.h"
#include "ui/widgets/db_currency_calc_edit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ardela::ui {

using foundation::Value;

// The dialog keeps no values of its own: its editors are bound to columns of Informations, and the
// caller reads the result there. Informations is held by reference and must outlive the dialog,
// and its row must already be in edit mode when the dialog is shown, which Paiement sees to.
TDialogue_AddEcritureMultiligne::TDialogue_AddEcritureMultiligne(data::TQDCustomDataSet& Bordereaux,
                                                                 data::TQDCustomDataSet& ComptesCerfa,
                                                                 const session::TListeObjets& Formes,
                                                                 const session::TListeObjets& Natures,
                                                                 data::TQDMemoryTable& Informations,
                                                                 QWidget* parent)
    : QDialog(parent), informations_(Informations)
{
    setWindowTitle(QStringLiteral("Ajout d'un don"));
    auto* f = new QFormLayout(this);
    // Binds an editor to its column and gives it the object name by which it can be found. The
    // generic parameter returns the editor with its own type, so that SetItems can still be called
    // on the result.
    const auto lie = [&](auto* editeur, const char* nom, const char* champ) {
        editeur->setObjectName(QString::fromUtf8(nom));
        editeur->SetDataSource(&Informations);
        editeur->SetDataField(champ);
        return editeur;
    };
    Bordereau = lie(new DBComboValeur(this), "Bordereau", "Bordereau");
    Bordereau->SetItems(Bordereaux);
    f->addRow(QStringLiteral("Bordereau :"), Bordereau);
    DateOperation = lie(new DBDateEdit(this), "DateOperation", "dateOperation");
    f->addRow(QStringLiteral("Date :"), DateOperation);
    CodeArticle = lie(new DBComboValeur(this), "CodeArticle", "Codearticle");
    CodeArticle->SetItems(ComptesCerfa);
    f->addRow(QStringLiteral("Compte :"), CodeArticle);
    Montant = lie(new TDBCurrencyCalcEdit(this), "Montant", "Montant");
    f->addRow(QStringLiteral("Montant :"), Montant);
    InfoCompte = lie(new DBLineEdit(this), "InfoCompte", "Infocompte");
    f->addRow(QStringLiteral("Information bordereau :"), InfoCompte);
    // Keeps the order of the series. The combo shows the text, while the value paired with it is
    // what goes into the row.
    const auto serie = [](const session::TListeObjets& liste) {
        std::vector<std::pair<QString, Value>> items;
        for (const auto& [texte, valeur] : liste) {
            items.emplace_back(QString::fromStdString(texte), Value(valeur));
        }
        return items;
    };
    FormeDon = lie(new DBComboValeur(this), "FormeDon", "FormeDon");
    FormeDon->SetItems(serie(Formes));
    f->addRow(QStringLiteral("Forme du don :"), FormeDon);
    NatureDon = lie(new DBComboValeur(this), "NatureDon", "NatureDon");
    NatureDon->SetItems(serie(Natures));
    f->addRow(QStringLiteral("Nature du don :"), NatureDon);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    f->addRow(boutons);
}

// Runs when OK is pressed. A failed check shows its message and returns before QDialog::accept, so
// the dialog stays open with what was typed.
void TDialogue_AddEcritureMultiligne::accept()
{
    // The checks below read the row and not the editors, so the amount still being typed has to be
    // written to it first.
    Montant->UpdateRecord();
    const auto manque = [](const char* texte) {
        foundation::Interaction().MessageDialog(
            {texte, foundation::DialogType::Error, foundation::kButtonsOk});
    };
    // A remittance that was not chosen reads as 0 and is refused together with it, which also
    // covers the case where Connect found no open list to propose.
    if (informations_.FieldValue("Bordereau").ToInt64Or(0) <= 0) {
        manque("Choisissez le bordereau du don.");
        return;
    }
    if (informations_.FieldValue("Codearticle").ToTextOr("").empty()) {
        manque("Choisissez le compte du don.");
        return;
    }
    // A missing amount reads as zero, so it is refused like 0 or -5; an amount of 5 goes on.
    if (informations_.FieldValue("Montant").ToMoneyOr({}) <= foundation::Money{}) {
        manque("Le montant du don doit être positif.");
        return;
    }
    QDialog::accept();
}

TNominativeDetail::TNominativeDetail(QWidget* owner) : TPersonneDetail(owner, true) {}

// Defined here, where the view and memory table classes are complete: the header only declares
// them, and unique_ptr needs the full type to delete them.
TNominativeDetail::~TNominativeDetail() = default;

// Valid between Connect and DeConnect; outside that span the pointer is null and must not be
// dereferenced.
data::TQDCustomDataSet& TNominativeDetail::ListeBordereau() const
{
    return *FListeBordereau;
}

// The base class connects first, then the lists are opened, the row is prepared and the button is
// added. The chart of accounts is checked before it is dereferenced for its table name, and its
// absence ends the connection with an exception.
void TNominativeDetail::Connect(session::IBaseComptable* Base,
                                const foundation::TArrayVarRec& InfoComplementaire)
{
    TPersonneDetail::Connect(Base, InfoComplementaire);
    auto& contexte = Base->ContexteUtilisateur().ContexteComptable();
    FListeBordereau = members::ListeBordereauxOuverts(*Base);
    const auto* plan = contexte.PlanComptableOfficiel();
    if (plan == nullptr) {
        throw members::EGereMembre("Le plan comptable de l'exercice n'est pas chargé");
    }
    // The account number is the value stored, and the number followed by its title is the text
    // shown: number 100 with the title "Dons" reads "100 Dons". The two values fill the two :v
    // marks in order, cerfa first and visible second.
    FListeCompteArticleCerfa = data::CreateView(
        Base->Connection(),
        "SELECT Numero as id, (Numero||' '||Intitule) as value FROM " + members::NomTable(*plan) + " WHERE " +
            contexte.GetPlanComptableOfficielWhere(true) +
            " and (cerfa = :v) and (visible = :v) ORDER BY Numero",
        {Value(true), Value(true)});
    // The columns have to be declared before Open. Some of them, such as CodeTresorerie, Libre and
    // the analytic codes, have no editor in the dialog, but they go with the row to the accounting
    // side when the line is added.
    Informations_ = std::make_unique<data::TQDMemoryTable>();
    auto& i = *Informations_;
    i.AddFieldDef("Bordereau", data::TFieldType::ftLargeint);
    i.AddFieldDef("dateOperation", data::TFieldType::ftDateTime);
    i.AddFieldDef("Codearticle", data::TFieldType::ftString, 100);
    i.AddFieldDef("Montant", data::TFieldType::ftCurrency);
    i.AddFieldDef("Infocompte", data::TFieldType::ftString, 300);
    i.AddFieldDef("CodeTresorerie", data::TFieldType::ftString, 100);
    i.AddFieldDef("NatureDon", data::TFieldType::ftInteger);
    i.AddFieldDef("FormeDon", data::TFieldType::ftInteger);
    i.AddFieldDef("Libre", data::TFieldType::ftString, 250);
    for (const char* champ : {"codeanalytique1", "codeanalytique2", "codeanalytique3", "CompteInterne"}) {
        i.AddFieldDef(champ, data::TFieldType::ftString, 100);
    }
    i.Open();
    i.Append();
    i.SetFieldValue("dateOperation", Value(foundation::Now()));
    // Proposes the last remittance in the order of the view. With no open list the field stays
    // unset, and the dialog refuses the donation until one is chosen.
    if (!FListeBordereau->IsEmpty()) {
        FListeBordereau->Last();
        i.SetFieldValue("Bordereau", FListeBordereau->FieldValue("id"));
    }
    for (const char* champ : {"codeanalytique1", "codeanalytique2", "codeanalytique3"}) {
        i.SetFieldValue(champ, Value("9999"));
    }
    // Stores the single row, so that Paiement can start with Edit instead of adding another one.
    i.Post();

    JvBitBtn2 = new QPushButton(QStringLiteral("Paiement"), TSCerfa);
    JvBitBtn2->setObjectName(QStringLiteral("JvBitBtn2"));
    // The cast is needed for insertWidget and is not checked at run time: the layout of TSCerfa
    // has to be a QVBoxLayout. Position 0 puts the button above the rest of the tab.
    static_cast<QVBoxLayout*>(TSCerfa->layout())->insertWidget(0, JvBitBtn2);
    connect(JvBitBtn2, &QPushButton::clicked, this, [this] { Paiement(); });
    // the donation is an accounting entry, the bank information an edit of the person
    JvBitBtn2->setEnabled(
        Base->ContexteUtilisateur().EditerCompta() &&
        Base->Autorisations().Droits().DroitsFichier.Contains(data::TDroitFichier::dfEdition));
    PageGauche->setCurrentWidget(TSCerfa);
}

// Once the views and the row are released, Paiement and the two accessors have nothing to work on
// until the next Connect. Resetting a pointer that is already empty does nothing, so a second call
// is harmless for these three.
void TNominativeDetail::DeConnect(bool Forcee)
{
    TPersonneDetail::DeConnect(Forcee);
    FListeBordereau.reset();
    FListeCompteArticleCerfa.reset();
    Informations_.reset();
}

// Saves what is being typed on the person, then takes one of two ways: the dues dialog for one
// type of base, the donation dialog for the others. The returns inside the handler leave the
// lambda and not the method.
void TNominativeDetail::Paiement()
{
    Action("TNominativeDetail.JvBitBtn2Click", [this] {
        auto& c = *Controleur();
        // The pending edit is saved before the person is read, so that the copy below contains it.
        // A result of 0 stops the payment.
        if (c.EnSaisie() && c.Valider() == 0) {
            return;
        }
        auto personne = c.Courante();
        if (personne.ID == 0) {
            return;
        }
        // the federation's members pay their dues, saved with the person by the dialog
        if (Base()->TypeBaseNum() == 17) {
            std::vector<std::string> champs;
            // Passes the stored first membership date, or the present time when there is none. The
            // person is read again only if the dialog reports success, and no donation line
            // follows in either case.
            if (TSaisieCotisationLirandel::Execute(
                    *Base(), c.GP(), personne.ID, champs,
                    personne.PersoGetValue("fp_premiere_adhesion").ToDateTimeOr(foundation::Now()), this)) {
                c.Recharge(personne.ID);
            }
            return;
        }
        auto& informations = *Informations_;
        // Opens the row for the dialog's editors; the Post after the dialog closes this edit.
        informations.Edit();
        // Without stored bank information a beginning is proposed from the name: Nom "X" and
        // Prenom "Y" give "X Y : ".
        informations.SetFieldValue("Infocompte", Value(personne.Infocompte.empty()
                                                           ? personne.Nom + " " + personne.Prenom + " : "
                                                           : personne.Infocompte));
        session::TListeObjets formes;
        session::TListeObjets natures;
        // Without these settings both lists stay empty and the two combos offer no choice. The
        // dialog does not check the form or the nature, so the donation can still be entered.
        if (auto* reglages = Base()->BaseParametrageServeur()) {
            reglages->GetConstanteSerieListObject(1, formes);
            reglages->GetConstanteSerieListObject(2, natures);
        }
        TDialogue_AddEcritureMultiligne dialogue(*FListeBordereau, *FListeCompteArticleCerfa, formes, natures,
                                                 informations, this);
        const bool ok = AfficheDialogue ? AfficheDialogue(dialogue) : dialogue.exec() == QDialog::Accepted;
        // Comes before the test of the answer, so that the edit is closed after a cancel as well.
        // The values typed then stay in the row and are proposed at the next payment.
        informations.Post();
        if (!ok) {
            return;
        }
        auto& base = *Base();
        // the donation line and the person's bank information, together or not at all
        data::TScopedTransaction transaction(base.RestClient());
        // Read from the row after the dialog, because the wording of the line depends on the
        // chosen account as well as on the person.
        const std::string compte = informations.FieldValue("Codearticle").ToTextOr("");
        accounting::TGereMultiligne::AjouterLigneBordereau(
            base, base.GetLibelleBordereaux(1, compte, personne.ID), personne.ID, informations, false,
            "Codearticle", "Montant");
        // the line may have changed the person's row: its save starts from the stored one
        if (!base.RestClient().Retrieve(personne.ID, personne)) {
            throw members::EGereMembre("La personne " + std::to_string(personne.ID) + " n'existe plus");
        }
        // Takes the text as the dialog left it: a proposed beginning that was not changed is
        // stored on the person too, and is proposed as such next time.
        personne.Infocompte = informations.FieldValue("Infocompte").ToTextOr("");
        c.GP().Valider(personne);
        // Reached only if the line, the new read and the save of the person all went through; an
        // exception before it leaves the scope without a commit. The screen reloads afterwards,
        // from the committed row.
        transaction.Commit();
        c.Recharge(personne.ID);
    });
    // Stands outside the handler, so the donation tree is also reloaded after one of its early
    // returns.
    ChargeArbreDons();
}

void RegisterNominativeDetail(FabriqueCadres& fabrique)
{
    // The screen is built when the function is called; registering it creates no widget.
    fabrique.Enregistre(12, [](QWidget* owner) { return std::make_unique<TNominativeDetail>(owner); });
}

} // namespace ardela::ui
