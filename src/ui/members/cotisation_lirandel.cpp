/*
 * Lets the user type a member's dues and saves them through a TCotisationLirandel object. Most
 * editors are bound to that object's Informations dataset, while the dates, the dues type and the
 * review count live in plain widgets and are copied over on save. Some inputs drive others: the
 * remittance list sets the donation's nature, the adhesion dates refresh the KWZ payment date, and
 * the review's amount and count adjust each other. Execute builds the object and the dialog, then
 * adds the names of the changed fields to the caller's list.
 */
#include "ui/members/cotisation_lirandel.h"

#include "data/connection/qd_connection_datasets.h"
#include "foundation/messages/interaction.h"
#include "session/aide/gestion_aide.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/setting_base.h"
#include "session/roles/role_comptable.h"
#include "ui/foundation/qt_dates.h"
#include "ui/foundation/run_handler.h"
#include "ui/members/cadre_fiche_membre.h"
#include "ui/widgets/db_currency_calc_edit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace ardela::ui {

using foundation::Value;

namespace {

std::vector<std::pair<QString, Value>> Serie(const session::TListeObjets& liste)
{
    std::vector<std::pair<QString, Value>> items;
    for (const auto& [texte, valeur] : liste) {
        items.emplace_back(QString::fromStdString(texte), Value(valeur));
    }
    return items;
}

} // namespace

std::function<bool(TSaisieCotisationLirandel&)> TSaisieCotisationLirandel::AfficheDialogue;
TSaisieCotisationLirandel::TChoixCompteDate TSaisieCotisationLirandel::ChoisiUnCompteDate;

TSaisieCotisationLirandel::TSaisieCotisationLirandel(session::IBaseComptable& Base,
                                                     members::TCotisationLirandel& Cotisation,
                                                     members::TGerePersonne& GP, QWidget* parent)
    : QDialog(parent), base_(Base), cotisation_(Cotisation), gp_(GP)
{
    setWindowTitle(QStringLiteral("Lirandel : Saisie d'une cotisation"));
    auto& informations = Cotisation.Informations();
    // Names an editor, binds it to one field of Informations and returns it, so that creation and
    // binding fit in one expression. The dataset belongs to Cotisation, which must outlive the
    // dialog.
    const auto lie = [&](auto* editeur, const char* nom, const char* champ) {
        editeur->setObjectName(QString::fromUtf8(nom));
        editeur->SetDataSource(&informations);
        editeur->SetDataField(champ);
        return editeur;
    };
    auto* disposition = new QVBoxLayout(this);
    NomCotisant = new QLabel(QString::fromStdString(Cotisation.NomCotisant()), this);
    NomCotisant->setObjectName(QStringLiteral("NomCotisant"));
    disposition->addWidget(NomCotisant);
    auto* f = new QFormLayout;
    disposition->addLayout(f);
    DBLookupBordereau = lie(new DBComboValeur(this), "DBLookupBordereau", "Bordereau");
    DBLookupBordereau->SetItems(Cotisation.Bordereaux());
    AddBordereau = new QPushButton(QStringLiteral("+"), this);
    AddBordereau->setObjectName(QStringLiteral("AddBordereau"));
    AddBordereau->setMaximumWidth(30);
    // Read once, while the dialog is built: the picker has to be set before that for the button to
    // show. AddBordereauClick calls the picker without testing it, so this hiding is what keeps an
    // empty function from being called.
    AddBordereau->setVisible(static_cast<bool>(ChoisiUnCompteDate));
    auto* bordereau = new QHBoxLayout;
    bordereau->addWidget(DBLookupBordereau, 1);
    bordereau->addWidget(AddBordereau);
    f->addRow(QStringLiteral("Bordereau (multi-lignes) :"), bordereau);
    DBEdit1 = lie(new DBLineEdit(this), "DBEdit1", "Infocompte");
    f->addRow(QStringLiteral("Informations bancaires :"), DBEdit1);

    auto* analytique = new QGridLayout;
    auto& contexte = Base.ContexteUtilisateur().ContexteComptable();
    // The plans count from 0 but the field and widget names from 1: i = 0 fills CodeAnalytique1
    // through LookupAnalytique1, in column 0 of the grid.
    for (int i = 0; i < 3; ++i) {
        const auto plan = static_cast<session::TPlanAnalytiques>(i);
        const std::string table =
            data::TSQLRecord::SQLTableNameOf(session::TContexteComptableCustom::GetPlanAnalytiqueUser(plan));
        // Each view gives the combo an id to store and a text to show: number 12 titled Camp reads
        // "12 Camp". The views are held by pointer, so their addresses stay the same while the
        // vector grows.
        analytiques_.push_back(data::CreateView(
            Base.Connection(), "SELECT numero as id, (numero||' '||intitule) as value FROM " + table +
                                   " WHERE " + contexte.GetPlanAnalytiqueWhere(plan) + " ORDER BY numero"));
        const std::string champ = "CodeAnalytique" + std::to_string(i + 1);
        auto* lookup =
            lie(new DBComboValeur(this), ("LookupAnalytique" + std::to_string(i + 1)).c_str(), champ.c_str());
        lookup->SetItems(*analytiques_.back());
        LookupAnalytique.push_back(lookup);
        // The same index is cast to two different enums, here and for the table above, so both
        // must number the plans alike or a label would sit over another plan's codes.
        auto* label = new QLabel(QString::fromStdString(Base.getC_LABEL_PLAN_ANALYTIQUES(
                                     static_cast<foundation::TPlanAnalytiques>(i))),
                                 this);
        label->setObjectName(QStringLiteral("LabelAnalytique%1").arg(i + 1));
        analytique->addWidget(label, 0, i);
        analytique->addWidget(lookup, 1, i);
    }
    f->addRow(QStringLiteral("Analytique :"), analytique);
    Libre = lie(new DBLineEdit(this), "Libre", "Libre");
    f->addRow(QStringLiteral("Saisie libre :"), Libre);

    auto* parts = new QGroupBox(QStringLiteral("Part de don pour :"), this);
    auto* p = new QFormLayout(parts);
    VMontantLirandel = lie(new TDBCurrencyCalcEdit(parts), "VMontantLirandel", "MontantLirandel");
    p->addRow(QStringLiteral("Lirandel"), VMontantLirandel);
    VMontantAntenneLocal = lie(new TDBCurrencyCalcEdit(parts), "VMontantAntenneLocal", "MontantAntenneLocal");
    p->addRow(QStringLiteral("L'antenne locale"), VMontantAntenneLocal);
    VMontantJumelage = lie(new TDBCurrencyCalcEdit(parts), "VMontantJumelage", "MontantJumelage");
    JvDBLookupCombo1 = lie(new DBComboValeur(parts), "JvDBLookupCombo1", "CompteJumelage");
    JvDBLookupCombo1->SetItems(Cotisation.Jumelages());
    auto* jumelage = new QHBoxLayout;
    jumelage->addWidget(VMontantJumelage);
    jumelage->addWidget(JvDBLookupCombo1, 1);
    p->addRow(QStringLiteral("Le comité / jumelage"), jumelage);
    VMontantAutreDon = lie(new TDBCurrencyCalcEdit(parts), "VMontantAutreDon", "MontantAutreDon");
    p->addRow(QStringLiteral("Autres dons nominatifs"), VMontantAutreDon);
    session::TListeObjets formes;
    // Without server settings both series stay empty: the two combos have no items, the form falls
    // back to 2 below and the nature is left untouched. natures_ is a member because each later
    // change of list looks it up again.
    if (auto* reglages = Base.BaseParametrageServeur()) {
        reglages->GetConstanteSerieListObject(1, formes);
        reglages->GetConstanteSerieListObject(2, natures_);
    }
    LB_FormeDon = lie(new DBComboValeur(parts), "LB_FormeDon", "FormeDon");
    LB_FormeDon->SetItems(Serie(formes));
    p->addRow(QStringLiteral("Forme du don :"), LB_FormeDon);
    LB_NatureDon = lie(new DBComboValeur(parts), "LB_NatureDon", "NatureDon");
    LB_NatureDon->SetItems(Serie(natures_));
    p->addRow(QStringLiteral("Nature du don :"), LB_NatureDon);
    disposition->addWidget(parts);

    auto* revue = new QGroupBox(QStringLiteral("Abonnement à la revue Lirandel"), this);
    auto* r = new QHBoxLayout(revue);
    DBCurrencyCalcEdit1 = lie(new TDBCurrencyCalcEdit(revue), "DBCurrencyCalcEdit1", "MontantRevue");
    NombreRevue = new QSpinBox(revue);
    NombreRevue->setObjectName(QStringLiteral("NombreRevue"));
    // Zero has a meaning of its own: reaching it clears the review's amount, in the handler below.
    NombreRevue->setRange(0, 99);
    r->addWidget(DBCurrencyCalcEdit1, 1);
    r->addWidget(new QLabel(QStringLiteral("nombre"), revue));
    r->addWidget(NombreRevue);
    disposition->addWidget(revue);

    auto* adhesion = new QFormLayout;
    const auto date = [&](const char* nom, foundation::TDateTime valeur) {
        auto* d = new QDateEdit(VersQDate(valeur), this);
        d->setObjectName(QString::fromUtf8(nom));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        return d;
    };
    DatePremiereAdhesion = date("DatePremiereAdhesion", Cotisation.DatePremiereAdhesion);
    DateReAdhesion = date("DateReAdhesion", Cotisation.DateReAdhesion);
    DateVersementKWZ = date("DateVersementKWZ", Cotisation.DateVersementKWZ);
    TypeCotisation = new QComboBox(this);
    TypeCotisation->setObjectName(QStringLiteral("TypeCotisation"));
    // Qt makes the first item added to an empty combo the current one, so the first type is saved
    // if the user touches nothing.
    for (const auto& type : Cotisation.TypesCotisation()) {
        TypeCotisation->addItem(QString::fromStdString(type));
    }
    adhesion->addRow(QStringLiteral("Date 1ére adhésion"), DatePremiereAdhesion);
    adhesion->addRow(QStringLiteral("Date renouvellement"), DateReAdhesion);
    adhesion->addRow(QStringLiteral("Type de cotisation"), TypeCotisation);
    adhesion->addRow(QStringLiteral("Date versement à KWZ"), DateVersementKWZ);
    disposition->addLayout(adhesion);

    auto* boutons = new QHBoxLayout;
    const std::string wiki = session::ReglagesAide().AdresseWiki;
    // The help button exists only when an address is configured. The lambda copies the address, as
    // the local is gone by the time of the click.
    if (!wiki.empty()) {
        auto* aide = new QPushButton(QStringLiteral("Aide en ligne"), this);
        aide->setObjectName(QStringLiteral("btnactAideEnLigneTache"));
        connect(aide, &QPushButton::clicked, this,
                [wiki] { foundation::Interaction().OpenUrl(wiki + "version:web:typebase:lirandel"); });
        boutons->addWidget(aide);
    }
    boutons->addStretch();
    Button1 = new QPushButton(QStringLiteral("Annuler"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Enregistrer"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setDefault(true);
    boutons->addWidget(Button1);
    boutons->addWidget(Button2);
    disposition->addLayout(boutons);

    // the form of a declared donation when the series has it; the nature follows the list's
    // treasury account
    const bool declaration = std::ranges::any_of(formes, [](const auto& forme) { return forme.second == 3; });
    // The dataset is put in edit before the field is written. A series holding the values 1, 2 and
    // 3 gives form 3; one with only 1 and 2 gives form 2.
    informations.Edit();
    informations.SetFieldValue("FormeDon", Value(declaration ? 3 : 2));
    // Called by hand to set the nature for the list the dialog opens on. The handlers are
    // connected only afterwards, so filling the widgets above set none of them off.
    DBLookupBordereauChange();

    connect(AddBordereau, &QPushButton::clicked, this,
            [this] { RunHandler([this] { AddBordereauClick(); }); });
    connect(DBLookupBordereau, &DBComboValeur::Choisi, this,
            [this] { RunHandler([this] { DBLookupBordereauChange(); }); });
    // Both adhesion dates share one handler, which copies the two of them whichever changed.
    connect(DatePremiereAdhesion, &QDateEdit::dateChanged, this, [this] { DatePremiereAdhesionChange(); });
    connect(DateReAdhesion, &QDateEdit::dateChanged, this, [this] { DatePremiereAdhesionChange(); });
    connect(DBCurrencyCalcEdit1, &QLineEdit::editingFinished, this, [this] {
        RunHandler([this] {
            // Pushes the typed amount to the dataset first, because the test below reads the field
            // and not the editor.
            DBCurrencyCalcEdit1->UpdateRecord();
            if (cotisation_.Informations().FieldValue("MontantRevue").ToMoneyOr({}) != foundation::Money{}) {
                // An amount needs at least one copy: a count of 0 becomes 1, while a count of 3
                // stays 3. A zero amount leaves the count alone.
                NombreRevue->setValue(std::max(NombreRevue->value(), 1));
            }
        });
    });
    connect(NombreRevue, &QSpinBox::valueChanged, this, [this](int nombre) {
        // Going from 1 to 0 zeroes the amount; going from 1 to 2 leaves it as typed. The amount's
        // handler sets a count of 1 or more, so it never enters this branch and the two cannot
        // chase each other.
        if (nombre == 0) {
            RunHandler([this] {
                auto& i = cotisation_.Informations();
                i.Edit();
                i.SetFieldValue("MontantRevue", Value(foundation::Money{}));
            });
        }
    });
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

TSaisieCotisationLirandel::~TSaisieCotisationLirandel() = default;

void TSaisieCotisationLirandel::DBLookupBordereauChange()
{
    // cash for a list on a 53 account: the second nature, else the first
    const std::size_t index = cotisation_.ChangeBordereau() ? 1 : 0;
    // A series too short for the index leaves the field as it is: with a single nature, a cash
    // list (index 1) changes nothing, while with two the second value is written.
    if (index < natures_.size()) {
        auto& i = cotisation_.Informations();
        i.Edit();
        i.SetFieldValue("NatureDon", Value(natures_[index].second));
    }
}

void TSaisieCotisationLirandel::AddBordereauClick()
{
    // Offers the accounts of the official plan whose number starts with 50, 51 or 53: 512000
    // passes, 401000 does not. The inner parentheses keep the plan's own condition applied to all
    // three prefixes. The view is local and lives just long enough for the picker.
    const auto comptes = data::CreateView(
        base_.Connection(),
        "SELECT Numero,Intitule FROM " +
            data::TSQLRecord::SQLTableNameOf(
                *base_.ContexteUtilisateur().ContexteComptable().PlanComptableOfficiel()) +
            " WHERE " + base_.ContexteUtilisateur().ContexteComptable().GetPlanComptableOfficielWhere(true) +
            " and ((numero like '50%') or (numero like '51%') or (numero like '53%')) ORDER BY Numero");
    // The picker receives these three by reference and fills them in. The date is preset to the
    // base's current day, without its time.
    foundation::TDateTime date = foundation::DateOf(base_.Maintenant());
    std::string libelle;
    std::string compte;
    // Giving up in the picker leaves the lists and the dues unchanged.
    if (!ChoisiUnCompteDate(base_, *comptes, date, libelle, compte)) {
        return;
    }
    cotisation_.NouveauBordereau(compte, libelle, date);
    // The items are set again so that the combo offers the new list, then the nature is worked out
    // again, as after a choice by the user.
    DBLookupBordereau->SetItems(cotisation_.Bordereaux());
    DBLookupBordereauChange();
}

void TSaisieCotisationLirandel::DatePremiereAdhesionChange()
{
    // Both dates must be in the object before ChangeDates runs. The payment date is then read back
    // from it, replacing one typed by hand; that widget has no change handler here, so setting it
    // starts no loop.
    cotisation_.DatePremiereAdhesion = VersTDateTime(DatePremiereAdhesion->date());
    cotisation_.DateReAdhesion = VersTDateTime(DateReAdhesion->date());
    cotisation_.ChangeDates();
    DateVersementKWZ->setDate(VersQDate(cotisation_.DateVersementKWZ));
}

void TSaisieCotisationLirandel::Button2Click()
{
    RunHandler([this] {
        // An amount still being typed may not have reached the dataset yet, so each money editor
        // is flushed before the save.
        for (auto* montant : {VMontantLirandel, VMontantAntenneLocal, VMontantJumelage, VMontantAutreDon,
                              DBCurrencyCalcEdit1}) {
            montant->UpdateRecord();
        }
        // These widgets are not bound to the dataset and have to be copied by hand. ChangeDates is
        // not called again, so a payment date corrected after the adhesion dates is passed on as
        // shown.
        cotisation_.NombreRevue = NombreRevue->value();
        cotisation_.TypeCotisation = TypeCotisation->currentText().toStdString();
        cotisation_.DatePremiereAdhesion = VersTDateTime(DatePremiereAdhesion->date());
        cotisation_.DateReAdhesion = VersTDateTime(DateReAdhesion->date());
        cotisation_.DateVersementKWZ = VersTDateTime(DateVersementKWZ->date());
        // If the save throws, accept is not reached and the dialog stays open with what was typed.
        // The field names are kept for Execute, which reads them after the dialog has closed.
        champs_ = cotisation_.Enregistre(gp_);
        accept();
    });
}

bool TSaisieCotisationLirandel::Execute(session::IBaseComptable& Base, members::TGerePersonne& GP,
                                        data::TID NumeroAdherant, std::vector<std::string>& ListeChampModif,
                                        foundation::TDateTime VDatePremiereAdhesion, QWidget* parent)
{
    // Declared before the dialog, which holds a reference to it, and so destroyed after it.
    members::TCotisationLirandel cotisation(Base, NumeroAdherant, VDatePremiereAdhesion);
    TSaisieCotisationLirandel dialogue(Base, cotisation, GP, parent);
    // A handler set in AfficheDialogue replaces the modal loop, and its result alone then decides
    // whether the dues count as saved.
    const bool ok = AfficheDialogue ? AfficheDialogue(dialogue) : dialogue.exec() == QDialog::Accepted;
    if (!ok) {
        return false;
    }
    // Reached only after a save, so a cancelled dialog leaves the caller's list as it was. Names
    // already there are skipped and new ones go at the end: a list holding A, merged with A and B,
    // becomes A, B.
    for (const auto& champ : dialogue.ChampsModifies()) {
        if (std::ranges::find(ListeChampModif, champ) == ListeChampModif.end()) {
            ListeChampModif.push_back(champ);
        }
    }
    return true;
}

} // namespace ardela::ui
