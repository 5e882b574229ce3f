/*
 * Shows the years still open, works out the next one and, once the user accepts, adds it to the
 * base and prepares it. Execute checks the user's right and runs the dialog; the constructor
 * builds the widgets and ends with FormShow, which either fills FExerciceN1 with the year to
 * create or shows why creation is refused. Creation then works from that same record, so it has
 * nothing to do when FExerciceN1 is null. The accounting steps come in through a
 * PreparationExercice, and the free functions at the top are the implementation that works on the
 * accounting engine.
 */
#include "ui/shell/nouvel_exercice_form.h"

#include "accounting/charts/gestion_plan_server.h"
#include "accounting/exercices/gestion_a_nouveaux.h"
#include "accounting/exercices/gestion_exercice.h"
#include "accounting/generation/parametre_generation.h"
#include "data/model/sql_utilisateur_base.h"
#include "foundation/core/date_time.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/messages/interaction.h"
#include "foundation/work/progress.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/roles/role_comptable.h"
#include "session/services/signature_service_ardela.h"
#include "ui/foundation/form_progress.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

// The same sector serves three rules: the user must be allowed in it (Execute), must have it
// selected (FormShow), and the opening balance is written in it.
constexpr data::TID kSecteurGeneral = 1;

QDate VersQDate(foundation::TDateTime date)
{
    const auto parts = foundation::DecodeDate(date);
    return {parts.Year, parts.Month, parts.Day};
}

// The whole-year generation of every sector, asked by the logged user; a failed one raises.
void GenereExercice(session::IBaseComptable& base, data::TID exercice)
{
    // The year is read back from the base for its dates and title, so it must be stored before its
    // generation is asked; an unknown number raises here.
    data::TSQLExercices annee;
    if (!base.RestClient().Retrieve(exercice, annee)) {
        throw accounting::EGestionExercice("L'exercice " + std::to_string(exercice) + " n'existe pas");
    }
    // Without a logged user the generation runs with user number 0.
    const auto* utilisateur = base.Utilisateur();
    const auto niveau = base.LanceGeneration(
        foundation::TTypeGeneration::tgTout, foundation::TPeriodeGeneration::pgToutExercice,
        static_cast<int>(annee.ID), annee.DebutExercice, annee.FinExercice,
        utilisateur != nullptr ? utilisateur->ID : 0, accounting::ListeTousSecteur(base.RestClient()), false,
        foundation::TGEOption::geoDateOp);
    // Only this level raises; a generation that ends at another level counts as done.
    if (niveau == foundation::TNiveauErreur::neError) {
        // the person is told what failed, not only that something did
        std::string raisons;
        // The reasons come from the generation log, limited to this year and to the level just
        // returned, in the order of their ID.
        const auto erreurs = base.RestClient().RetrieveRows<data::TSQLLogGeneration>(
            "(Exercice=?) AND (NiveauErreur=?) ORDER BY ID",
            {foundation::Value(exercice), foundation::Value(static_cast<std::int64_t>(niveau))});
        constexpr std::size_t kRaisonsMontrees = 5;
        // With 7 errors, the first 5 messages are listed and the closing line announces 2 more;
        // with 5 or fewer there is no closing line.
        for (std::size_t i = 0; i < erreurs.size() && i < kRaisonsMontrees; ++i) {
            raisons += "\r" + erreurs[i].Message;
        }
        if (erreurs.size() > kRaisonsMontrees) {
            raisons += "\r… et " + std::to_string(erreurs.size() - kRaisonsMontrees) +
                       " autres erreurs, dans le journal de la génération.";
        }
        // When the log holds no matching row, the message stops after the year's title, without
        // the colon.
        throw accounting::EGestionExercice("Erreur lors de la génération de l'exercice " + annee.Intitule +
                                           (raisons.empty() ? std::string() : " :" + raisons));
    }
}

// The opening balance of the new year in the general sector, for the user of the base's context;
// false when the year before left nothing to carry.
bool BalanceOuvertureExercice(session::IBaseComptable& base, data::TID exercice,
                              foundation::TProgress& progress)
{
    // A separate context is built on the new year, with the user's number and name taken from the
    // current one, so the base's own context keeps pointing at the year the user is working in.
    auto& courant = base.ContexteComptable();
    session::TContexteComptableSimple contexte(courant.GetUtilisateurID(), kSecteurGeneral, exercice);
    contexte.SetUserName(courant.GetUserName());
    session::TSignatureServiceArDeLa signataire(base.Services());
    accounting::TGestionANouveaux aNouveaux(base.RestClient(), base.RestBaseParametrage(), contexte,
                                            signataire);
    return aNouveaux.GenereMultiligne(false, &progress);
}

// Every user's copies of the new year's official chart.
void CopiesPlanExercice(session::IBaseComptable& base, data::TID exercice)
{
    // Only the user numbers are kept, because the rebuild takes a list of IDs and handles them in
    // one call.
    std::vector<data::TID> utilisateurs;
    for (const auto& utilisateur :
         base.RestClient().RetrieveList(data::TSQLUtilisateurBase::StaticClass(), {}, {}, "ID")) {
        utilisateurs.push_back(utilisateur->ID);
    }
    accounting::TGestionPlanServer::EffaceEtRecontruitPlanOfficielUser(base.RestClient(), utilisateurs,
                                                                       exercice);
}

} // namespace

// The order must match the fields of PreparationExercice. Generation and CopiesPlan have the same
// signature, so swapping them would still compile and would run the wrong step.
PreparationExercice PreparationExerciceArdela()
{
    return {GenereExercice, BalanceOuvertureExercice, CopiesPlanExercice};
}

// The base is held by reference and must outlive the dialog. FormShow comes last because it writes
// to the widgets created here and decides whether the OK button is enabled.
TNouvelExerciceForm::TNouvelExerciceForm(session::IBaseComptable& base, QWidget* parent)
    : QDialog(parent), FBase(base), FGestEx(std::make_unique<accounting::TGestionExercice>(base.RestClient()))
{
    setWindowTitle(QStringLiteral("Créer un nouvel exercice"));
    resize(469, 404);
    auto* colonne = new QVBoxLayout(this);

    auto* grp1 = new QGroupBox(QStringLiteral("Exercices existants"), this);
    auto* existants = new QVBoxLayout(grp1);
    existants->addWidget(new QLabel(QStringLiteral("Ci-dessous la liste des exercices non clôturés"), grp1));
    ListeExercices = new QListWidget(grp1);
    ListeExercices->setObjectName(QStringLiteral("ListeExercices"));
    existants->addWidget(ListeExercices);
    auto* total = new QHBoxLayout;
    total->addWidget(new QLabel(QStringLiteral("Nombre de mois total ouverts :"), grp1));
    lNbMoisOuverts = new QLabel(grp1);
    total->addWidget(lNbMoisOuverts);
    existants->addLayout(total);
    colonne->addWidget(grp1);

    auto* grp2 = new QGroupBox(QStringLiteral("Nouvel exercice"), this);
    auto* nouvel = new QFormLayout(grp2);
    edtInituleEx = new QLineEdit(grp2);
    edtInituleEx->setReadOnly(true);
    deDateDebut = new QDateEdit(grp2);
    deDateFin = new QDateEdit(grp2);
    for (QDateEdit* date : {deDateDebut, deDateFin}) {
        date->setReadOnly(true);
        date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    // Label and field are both remembered, so that FormShow can hide the whole row when creation
    // is refused; hiding the field alone would leave its label behind.
    const auto ligne = [&](const char* texte, QWidget* champ) {
        auto* etiquette = new QLabel(QString::fromUtf8(texte), grp2);
        nouvel->addRow(etiquette, champ);
        champsNouvelExercice_.push_back(etiquette);
        champsNouvelExercice_.push_back(champ);
    };
    ligne("Nom", edtInituleEx);
    ligne("Date de début", deDateDebut);
    ligne("Date de fin", deDateFin);
    lCreerNonAutorise = new QLabel(grp2);
    lCreerNonAutorise->setWordWrap(true);
    lCreerNonAutorise->hide();
    nouvel->addRow(lCreerNonAutorise);
    chkBypass = new QCheckBox(QStringLiteral("Ne pas faire la génération et la balance d'ouverture"), grp2);
    nouvel->addRow(chkBypass);
    colonne->addWidget(grp2);

    auto* boutons = new QDialogButtonBox(this);
    boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    btnOK = boutons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOK->setDefault(true);
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    colonne->addWidget(boutons);
    FormShow();
}

// Defined here because the header only forward-declares TGestionExercice, and destroying its
// unique_ptr needs the complete type.
TNouvelExerciceForm::~TNouvelExerciceForm() = default;

// Meant to run once, from the constructor: it appends to ListeExercices without clearing it, so a
// second call would list the years twice.
void TNouvelExerciceForm::FormShow()
{
    // For other users the box stays hidden and unchecked, which makes Creation do the full
    // preparation.
    chkBypass->setVisible(FBase.IsMembreAssistance());
    for (const auto& exercice : FGestEx->ExercicesOuverts()) {
        // A year with no closed period gets an empty text, and the ", clôturé jusqu'à" part is
        // then left out of its line.
        const std::string cloture =
            exercice->DateFinPeriodeCloture.IsNoDate()
                ? std::string()
                : foundation::FormatDateTime("mmm yyyy", exercice->DateFinPeriodeCloture,
                                             foundation::FrenchFormatSettings());
        // The plural starts at 2: a year titled "2024" with nothing closed and 1 open month reads
        // "2024 : 1 mois ouvert", with 12 it reads "2024 : 12 mois ouverts".
        const int mois = exercice->NbMoisOuvert();
        ListeExercices->addItem(QString::fromStdString(
            exercice->Intitule + (cloture.empty() ? std::string() : ", clôturé jusqu'à " + cloture) + " : " +
            std::to_string(mois) + (mois > 1 ? " mois ouverts" : " mois ouvert")));
    }
    const int ouverts = FGestEx->PeriodeNonCloture();
    lNbMoisOuverts->setText(QString::number(ouverts));
    std::string raisons;
    // Exactly 12 open months still allow a new year; 13 refuse it.
    if (ouverts > 12) {
        raisons +=
            "Le nombre de mois ouverts est supérieur à 12, vous ne pouvez pas créer de nouvel exercice.";
    }
    if (FBase.ContexteComptable().GetSecteurID() != kSecteurGeneral) {
        raisons += "Vous devez avoir sélectionné le contexte \"Tous les secteurs\".";
    }
    // The reasons double as the decision: an empty text means allowed, and the button, the message
    // and the rows of the new year all follow from it.
    const bool autorise = raisons.empty();
    btnOK->setEnabled(autorise);
    lCreerNonAutorise->setText(QString::fromStdString(raisons));
    lCreerNonAutorise->setVisible(!autorise);
    for (QWidget* champ : champsNouvelExercice_) {
        champ->setVisible(autorise);
    }
    // The next year is worked out only when creation is allowed, so a null FExerciceN1 means
    // refused for ExerciceN1 and Creation as well. The read-only fields merely display it;
    // Creation uses the record, not the widgets.
    if (autorise) {
        FExerciceN1 = FGestEx->CreerExercice();
        edtInituleEx->setText(QString::fromStdString(FExerciceN1->Intitule));
        deDateDebut->setDate(VersQDate(FExerciceN1->DebutExercice));
        deDateFin->setDate(VersQDate(FExerciceN1->FinExercice));
    }
}

// Runs in a fixed order: generation of the current year, adding the new one, its opening balance,
// the chart copies, then its own generation. The functions of `preparation` are called without a
// test, so Complete() must hold unless the bypass box is checked; an empty std::function throws
// std::bad_function_call.
bool TNouvelExerciceForm::Creation(const PreparationExercice& preparation)
{
    if (!FExerciceN1) {
        return false;
    }
    // A local object, so the progress window goes away on each way out, exceptions included.
    TFormProgress fenetre(this);
    fenetre.SetTitre(QStringLiteral("Création du nouvel exercice en cours, veuillez patienter ..."));
    fenetre.show();
    auto& progress = fenetre.Progress();
    // Four steps match the four calls to Next: current year generated, year added, opening
    // balance, then chart copies and generation together. With the bypass only the first two are
    // reached.
    progress.SetMaximum(4);
    const bool complete = !chkBypass->isChecked();
    // The current year is generated before anything is added: if it fails, the exception leaves
    // the base without the new year and the user can start again.
    if (complete) {
        preparation.Generation(FBase, FBase.AnneeExercice());
    }
    progress.Next();
    // all or nothing: a failure leaves the base without the year
    FGestEx->AjouteExercice(*FExerciceN1);
    progress.Next();
    if (!complete) {
        return true;
    }
    // Taken after the year is added, since the steps below look it up in the base by this number.
    const data::TID nouvel = FExerciceN1->ID;
    // From here on the year exists, so a failure is raised again with a text that says so. The
    // steps after this block raise their own errors unchanged, and the year remains then too.
    try {
        // nothing to carry (a fresh base) writes no opening balance, and that is no failure
        preparation.BalanceOuverture(FBase, nouvel, progress);
    } catch (const std::exception& e) {
        throw accounting::EGestionExercice(
            "Le nouvel exercice " + FExerciceN1->Intitule +
            " a été créé, mais sa balance d'ouverture n'a pas pu être écrite : " + e.what());
    }
    progress.Next();
    preparation.CopiesPlan(FBase, nouvel);
    // the year exists before its generation is asked
    preparation.Generation(FBase, nouvel);
    progress.Next();
    return true;
}

// The right to the general sector is tested before the form is built; whether that sector is the
// one selected is a separate test, made in FormShow.
bool TNouvelExerciceForm::Execute(session::IBaseComptable& aBase, const PreparationExercice& preparation,
                                  QWidget* parent)
{
    data::TID general = kSecteurGeneral;
    if (!aBase.ContexteUtilisateur().SecteurIsAllowed(general)) {
        foundation::Interaction().MessageDialog({"Vous n'êtes pas autorisé à faire cette action.",
                                                 foundation::DialogType::Error, foundation::kButtonsOk});
        return false;
    }
    TNouvelExerciceForm form(aBase, parent);
    // Creation runs after the dialog has closed but while the form still exists, because it reads
    // chkBypass and FExerciceN1. Cancelling gives false without touching the base, and what
    // Creation raises goes through to the caller.
    return form.exec() == QDialog::Accepted && form.Creation(preparation);
}

} // namespace ardela::ui
