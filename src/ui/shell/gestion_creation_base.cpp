/*
 * Builds a modal window of setup choices for an open base and applies the ticked ones when the
 * user presses Appliquer. The constructor creates the controls, reads the creatable types and the
 * sector and user IDs, and sets a default fiscal year; the change handlers then keep fTypeBase and
 * fAnneeExercice in step with the controls. Button1Click checks, confirms and runs the Ecrit
 * methods in a fixed order inside one transaction. Models are read through fRestBP and rows
 * written through fRestBase. EcritParametrages runs last because it works on the charts written
 * before it.
 */
#include "ui/shell/gestion_creation_base.h"

#include "accounting/charts/plan_base_parametrage.h"
#include "data/audit/piste_audit.h"
#include "data/connection/qd_connection.h"
#include "data/files/record_fichier_texte.h"
#include "data/model/records_accounting.h"
#include "data/model/sql_utilisateur_base.h"
#include "foundation/core/date_time.h"
#include "foundation/errors/error.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "foundation/work/progress.h"
#include "session/base/moteur_comptable.h"
#include "session/config/info_config.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/records_reference.h"
#include "session/reference/reference_tables.h"
#include "session/rights/base_droits.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/foundation/form_progress.h"
#include "ui/foundation/qt_dates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ardela::ui {

namespace {

using foundation::TDateTime;
using foundation::Value;

// Button1Click compares the end date with the start plus this many months: from 1 January 2024 the
// last end date accepted is 1 December 2025.
constexpr int kDureeMaxMois = 23;

void Affiche(const std::string& texte, foundation::DialogType type = foundation::DialogType::Information)
{
    foundation::Interaction().MessageDialog({texte, type, foundation::kButtonsOk});
}

// Asks for the ID column alone, without a filter, and sorts the result so that deletions and user
// copies follow the same ascending order on each run. An empty table gives an empty vector.
std::vector<data::TID> Identifiants(data::TSQLRest& rest, const data::ClassDescriptor& table)
{
    std::vector<data::TID> ids;
    for (const auto& row : rest.RetrieveList(table, {}, {}, "ID")) {
        ids.push_back(row->ID);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Every row of the table goes, one at a time as the rest of the work.
void Vide(data::TSQLRest& rest, const data::ClassDescriptor& table)
{
    // The IDs are all collected before the first delete, so the loop does not read a table that it
    // is changing.
    for (const data::TID id : Identifiants(rest, table)) {
        rest.Delete(table, id);
    }
}

// The official row, or its copy for a user, made from the model row.
void CopieModeleOfficiel(data::TSQLPlanComptableOfficiel& plan,
                         const session::TSQLPlanOfficielComplet& modele, int typeBase, int exercice,
                         bool visible)
{
    // The general copy comes first so that the assignments below have the last word on the fields
    // they set. The user copy passes through the same base class reference, which leaves
    // Utilisateur and Secteur for the caller to fill.
    accounting::UpdateFromBPOfficiel(plan, modele, typeBase, false);
    plan.Ordre = modele.Ordre;
    plan.Numero = modele.Numero;
    plan.Exercice = {exercice};
    plan.Visible = visible;
    plan.CompteTerminal = modele.CompteTerminal;
}

} // namespace

// The accounting method decides first, then each kind the account belongs to can only hide it,
// never show it again. With Paiement and UtiliseImmo on but UtiliseEmprunt off, an account marked
// Paiement, Immo and Emprunt passes the first two tests and ends hidden by the third.
bool VisibiliteCompteOfficiel(const session::TSQLPlanOfficielComplet& Compte, const OptionsCompta& Options)
{
    bool visible = (Options.Paiement && Compte.Paiement) || (!Options.Paiement && Compte.Engagement);
    if (Compte.Immo) {
        visible = visible && Options.UtiliseImmo;
    }
    if (Compte.Emprunt) {
        visible = visible && Options.UtiliseEmprunt;
    }
    if (Compte.Salaire) {
        visible = visible && Options.UtiliseSalaire;
    }
    return visible;
}

const std::vector<const char*>& TGestionCreationBase::ListesParDefaut()
{
    // Built on the first call and shared afterwards. EcritListes uses each name twice:
    // "ODReleve.Txt" is read from "ListeDeroulante/ODReleve.Txt" in the reference base and written
    // as "/ODReleve.Txt" in the open one, so a name must match on both sides.
    static const std::vector<const char*> listes{
        "PersonneTitre.Txt",
        "PersonneLienFamille.Txt",
        "RecetteIntitule.Txt",
        "RecetteReleve.Txt",
        "DepenseIntitule.Txt",
        "DepenseReleve.Txt",
        "VirementIntitule.Txt",
        "VirementReleve.Txt",
        "MultiLigneIntitule.Txt",
        "MultiLigneReleve.Txt",
        "MultiLigneEditIntitule.Txt",
        "MultiLigneEditReleve.Txt",
        "ODIntitule.Txt",
        "ODReleve.Txt",
        "TypeActe.Txt",
        "RecetteInfoCompl.Txt",
        "DepenseInfoCompl.Txt",
        "VirementInfoCompl.Txt",
        "MultiLigneEditInfoCompl.Txt",
        "ODInfoCompl.Txt",
        "MultiLigneInfoCompl.Txt",
    };
    return listes;
}

TGestionCreationBase::TGestionCreationBase(session::IBaseComptable& Base, QWidget* parent)
    : QDialog(parent), fBase(Base), fRestBase(Base.RestClient()), fRestBP(Base.RestBaseParametrage())
{
    setWindowTitle(QStringLiteral("GestionCreationBase"));
    resize(602, 336);
    auto* colonne = new QVBoxLayout(this);
    auto* champs = new QFormLayout;
    TypeBase = new QComboBox(this);
    TypeBase->setEditable(true);
    champs->addRow(QStringLiteral("Type de base"), TypeBase);
    DatePicker1 = new QDateEdit(this);
    DatePicker2 = new QDateEdit(this);
    for (QDateEdit* date : {DatePicker1, DatePicker2}) {
        date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    champs->addRow(QStringLiteral("Début d'exercice"), DatePicker1);
    champs->addRow(QStringLiteral("Fin d'exercice"), DatePicker2);
    colonne->addLayout(champs);
    // A null parentCase makes the dialog itself the parent, so that Qt deletes the box with it.
    const auto coche = [this](const char* texte, bool etat, QWidget* parentCase) {
        auto* boite = new QCheckBox(QString::fromUtf8(texte), parentCase != nullptr ? parentCase : this);
        boite->setChecked(etat);
        return boite;
    };
    CkTypeBase = coche("Initialisation dans la config du type de base", true, nullptr);
    CkExercice = coche("Efface les exercices et les reconstruits (ne touche pas aux saisies)", true, nullptr);
    colonne->addWidget(CkTypeBase);
    colonne->addWidget(CkExercice);
    CKPLanOff = new QGroupBox(
        QStringLiteral("Efface et recharge le plan comptable officiel (perte éventuelle des sous comptes)"),
        this);
    // Unticking a checkable group box also disables the controls inside it, so the accounting
    // options can be changed only when the official chart is to be reloaded.
    CKPLanOff->setCheckable(true);
    CKPLanOff->setChecked(true);
    auto* plan = new QHBoxLayout(CKPLanOff);
    auto* typeCompta = new QGroupBox(QStringLiteral("Type de comptabilité"), CKPLanOff);
    auto* typeLayout = new QVBoxLayout(typeCompta);
    // Both buttons share typeCompta as parent, which is what makes them exclude each other.
    // Options() relies on this and reads only BCComptaPaiement.
    BCComptaPaiement = new QRadioButton(QStringLiteral("Paiement"), typeCompta);
    BCComptaEngagement = new QRadioButton(QStringLiteral("Engagement"), typeCompta);
    BCComptaPaiement->setChecked(true);
    typeLayout->addWidget(BCComptaPaiement);
    typeLayout->addWidget(BCComptaEngagement);
    auto* gere = new QGroupBox(QStringLiteral("L'organisme gère :"), CKPLanOff);
    auto* gereLayout = new QVBoxLayout(gere);
    BaseCouranteUtiliseCerfa = coche("des reçus fiscaux", true, gere);
    BCUtiliseSalaire = coche("des salaires", true, gere);
    BCUtiliseImmo = coche("des amortissements", false, gere);
    BCUtiliseEmprunt = coche("des emprunts", false, gere);
    for (QCheckBox* boite : {BaseCouranteUtiliseCerfa, BCUtiliseSalaire, BCUtiliseImmo, BCUtiliseEmprunt}) {
        gereLayout->addWidget(boite);
    }
    plan->addWidget(typeCompta);
    plan->addWidget(gere);
    colonne->addWidget(CKPLanOff);
    CKPlanInterne = coche("Efface et recharge le plan interne", true, nullptr);
    CKListe = coche("Efface et recharge les listes de choix par défaut", true, nullptr);
    TousComptesVisibles = coche("Parametrages complémentaires", true, nullptr);
    for (QCheckBox* boite : {CKPlanInterne, CKListe, TousComptesVisibles}) {
        colonne->addWidget(boite);
    }
    Button1 = new QPushButton(QStringLiteral("Appliquer"), this);
    colonne->addWidget(Button1);

    // Only creatable types are offered. When the base's present type is not among them, no row
    // matches and fTypeBase keeps its initial -1.
    for (const auto& type : fRestBP.RetrieveRows<session::TSQLTypeBase>("Creable=?", {Value(true)})) {
        TypeBase->addItem(QString::fromStdString(type.Nom), QVariant::fromValue(type.ID));
        if (type.ID == fBase.TypeBaseNum()) {
            TypeBase->setCurrentIndex(TypeBase->count() - 1);
            fTypeBase = static_cast<int>(type.ID);
        }
    }
    if (fTypeBase < 0) {
        // no type yet: an empty field that says what to choose, not the control's name
        TypeBase->setCurrentIndex(-1);
        TypeBase->setEditText({});
        TypeBase->lineEdit()->setPlaceholderText(QStringLiteral("Choisissez le type de base"));
    }
    // The signals are connected after the list is filled, so filling it does not run
    // TypeBaseChange.
    connect(TypeBase, &QComboBox::activated, this, [this] { TypeBaseChange(); });
    connect(DatePicker1, &QDateEdit::dateChanged, this, [this] { DatePicker1Change(); });
    connect(DatePicker2, &QDateEdit::dateChanged, this, [this] { DatePicker2Change(); });
    connect(BCComptaEngagement, &QRadioButton::clicked, this, [this] { BCComptaEngagementClick(); });
    // An exception must not travel through Qt's event loop, so it is shown here and the window
    // stays open with its choices.
    connect(Button1, &QPushButton::clicked, this, [this] {
        try {
            Button1Click();
        } catch (const std::exception& e) {
            foundation::AfficheException(e);
        }
    });
    const int annee = foundation::YearOf(foundation::Date());
    DatePicker1->setDate(QDate(annee, 1, 1));
    // Called by hand because setDate sends no signal when the date is already the one shown; the
    // end date and fAnneeExercice must be set in that case too.
    DatePicker1Change();
    // Both lists are read once, when the window opens, and serve the official and the internal
    // chart alike, so that the two get copies for the same sectors and users.
    fListeSecteur = Identifiants(fRestBase, data::TSQLSecteur::StaticClass());
    fListeUtilisateur = Identifiants(fRestBase, data::TSQLUtilisateurBase::StaticClass());
}

TGestionCreationBase::~TGestionCreationBase() = default;

// The result of exec is ignored because Button1Click does its writing itself, and closing the
// window undoes nothing.
void TGestionCreationBase::Execute(session::IBaseComptable& Base, QWidget* parent)
{
    TGestionCreationBase form(Base, parent);
    form.exec();
}

void TGestionCreationBase::TypeBaseChange()
{
    // a text typed in that is no item's name leaves the type chosen
    if (TypeBase->currentIndex() >= 0 &&
        TypeBase->currentText() == TypeBase->itemText(TypeBase->currentIndex())) {
        fTypeBase = TypeBase->currentData().toInt();
    }
}

// Proposes a year of twelve months. A start of 1 July 2025 gives 1 July 2026 less one day, that is
// 30 June 2026, and fAnneeExercice becomes 2026.
void TGestionCreationBase::DatePicker1Change()
{
    const TDateTime debut = VersTDateTime(DatePicker1->date());
    DatePicker2->setDate(VersQDate(TDateTime(foundation::IncMonth(debut, 12).Value() - 1)));
    // The setDate above may leave the date unchanged and so send no signal; this call makes sure
    // that the year is refreshed.
    DatePicker2Change();
}

void TGestionCreationBase::DatePicker2Change()
{
    // A fiscal year is named after the year it ends in, even when it starts in the one before.
    fAnneeExercice = DatePicker2->date().year();
}

// Commitment accounting starts with the three options ticked, and the user may untick them
// afterwards. Going back to Paiement does not restore the earlier ticks, and the tax receipts box
// is left alone.
void TGestionCreationBase::BCComptaEngagementClick()
{
    for (QCheckBox* boite : {BCUtiliseSalaire, BCUtiliseImmo, BCUtiliseEmprunt}) {
        boite->setChecked(true);
    }
}

OptionsCompta TGestionCreationBase::Options() const
{
    // The values fill OptionsCompta by position. All five are booleans, so a changed order here or
    // in the struct would still compile and silently swap the options.
    return {BCComptaPaiement->isChecked(), BaseCouranteUtiliseCerfa->isChecked(),
            BCUtiliseSalaire->isChecked(), BCUtiliseImmo->isChecked(), BCUtiliseEmprunt->isChecked()};
}

// Both refusals and the confirmation come before the first write, so leaving early changes nothing
// in the base.
void TGestionCreationBase::Button1Click()
{
    const TDateTime debut = VersTDateTime(DatePicker1->date());
    const TDateTime fin = VersTDateTime(DatePicker2->date());
    if (fin > foundation::IncMonth(debut, kDureeMaxMois)) {
        Affiche("Durée d'exercice > 23 mois", foundation::DialogType::Error);
        return;
    }
    // -1 would leave the base unconfigured at its next opening
    if (CkTypeBase->isChecked() && fTypeBase <= 0) {
        Affiche("Choisissez le type de base", foundation::DialogType::Error);
        return;
    }
    if (foundation::Interaction().MessageDialog(
            {"Les éléments cochés de la base vont être effacés et rechargés.\n"
             "Voulez-vous continuer?",
             foundation::DialogType::Custom,
             {foundation::Button::Ok, foundation::Button::Cancel}}) != foundation::Answer::Ok) {
        return;
    }
    TFormProgress fenetre(this);
    fenetre.SetTitre(QStringLiteral("Construction en cours, veuillez patienter ..."));
    fenetre.show();
    auto& progress = fenetre.Progress();
    // The maximum, the five weights and the five progress.Next() calls below go together. Next is
    // called even when a step is unticked, so the bar still reaches its end; a new step needs all
    // three changed.
    progress.SetMaximum(5);
    progress.SetWeight({1, 1, 10, 3, 3});
    {
        // all the steps or none: a failure leaves the base as it was
        data::ConnectionTransaction transaction(fBase.Connection());
        if (CkTypeBase->isChecked()) {
            EcritTypeBase();
        }
        if (CkExercice->isChecked()) {
            EcritExercice();
        }
        progress.Next();
        // The chart rows are written with fAnneeExercice even when CkExercice is off and the
        // year's own row is left as it is.
        if (CKPLanOff->isChecked()) {
            EcritPlanOfficiel(progress);
        }
        progress.Next();
        if (CKPlanInterne->isChecked()) {
            EcritPlanInterne(progress);
        }
        progress.Next();
        if (CKListe->isChecked()) {
            EcritListes(progress);
        }
        // Must follow EcritPlanOfficiel, whose new rows would otherwise bring back the visibility
        // that this step overrides.
        if (TousComptesVisibles->isChecked()) {
            EcritParametrages();
        }
        progress.Next();
        // The commit comes after the last step that can throw, and the block ends here so that the
        // audit trail and the message come after the transaction is over.
        transaction.Commit();
    }
    // the trail tells what was done, once it is
    if (auto* piste = fBase.Autorisations().PisteAudit()) {
        piste->InitTypeBase();
    }
    progress.Next();
    // the progress window would stay over the message, at its last step
    fenetre.hide();
    Affiche("Fait");
}

void TGestionCreationBase::EcritTypeBase()
{
    // Button1Click calls this only with a type above zero.
    fBase.Fichiers().InfoConfig().SetValeur("Base.TypeBase", session::ConfigScope::None,
                                            fBase.Connection().User, Value(std::int64_t{fTypeBase}));
}

void TGestionCreationBase::EcritExercice()
{
    // All the years go, not only the one being rebuilt, so a single row remains afterwards.
    Vide(fRestBase, data::TSQLExercices::StaticClass());
    data::TSQLExercices exercice;
    exercice.InitDefaut(VersTDateTime(DatePicker1->date()), VersTDateTime(DatePicker2->date()));
    // The year itself serves as the key: 1 July 2025 to 30 June 2026 is stored under 2026. The
    // chart rows carry the same number in Exercice, so the two must stay equal.
    exercice.ID = fAnneeExercice;
    fRestBase.Add(exercice, true, true);
    data::TSQLExercices::MetAJourIntitule(fRestBase, fAnneeExercice);
}

// Saves the options, empties the three tables, then writes one official row per model row plus one
// copy for each pair of sector and user. With 2 sectors and 5 users, 400 model rows give 400
// official rows and 4000 copies; with no sector or no user there are no copies.
void TGestionCreationBase::EcritPlanOfficiel(foundation::TProgress& progress)
{
    const OptionsCompta options = Options();
    auto& config = fBase.Fichiers().InfoConfig();
    // These five settings are saved only along with the chart, so that they describe the options
    // its visibility was worked out from.
    config.SetBooleen("Base_UtiliseCerfa", options.UtiliseCerfa);
    config.SetBooleen("Base_UtiliseImmo", options.UtiliseImmo);
    config.SetBooleen("Base_UtiliseEmprunt", options.UtiliseEmprunt);
    config.SetBooleen("Base_UtiliseSalaire", options.UtiliseSalaire);
    config.SetBooleen("Base_EstEnComptaPaiement", options.Paiement);
    for (const auto* table : {&data::TSQLPlanComptableOfficielUser::StaticClass(),
                              &data::TSQLPlanComptableOfficiel::StaticClass(),
                              &data::TSQLPlanComptableOfficielHistorique::StaticClass()}) {
        Vide(fRestBase, *table);
    }
    // A type that has model rows uses those alone. A type 7 without any falls back on the rows of
    // type 0, but the new rows are still made with 7 as their type.
    auto modeles = fRestBP.RetrieveRows<session::TSQLPlanOfficielComplet>("IdTypeBase=?",
                                                                          {Value(std::int64_t{fTypeBase})});
    if (modeles.empty()) {
        // the model shared by every type
        modeles =
            fRestBP.RetrieveRows<session::TSQLPlanOfficielComplet>("IdTypeBase=?", {Value(std::int64_t{0})});
    }
    // Spreads one step of the parent bar over the model rows, with one Next for each model however
    // many user copies it has.
    const auto sousProgress = foundation::TProgress::CreateSubProgress(
        &progress, static_cast<std::uint32_t>(modeles.size()), "PlanOfficiel");
    for (const auto& modele : modeles) {
        const bool visible = VisibiliteCompteOfficiel(modele, options);
        data::TSQLPlanComptableOfficiel plan;
        CopieModeleOfficiel(plan, modele, fTypeBase, fAnneeExercice, visible);
        fRestBase.Add(plan);
        for (const data::TID secteur : fListeSecteur) {
            for (const data::TID utilisateur : fListeUtilisateur) {
                // A new record for each pair, so that nothing left by the previous Add carries
                // over.
                data::TSQLPlanComptableOfficielUser copie;
                CopieModeleOfficiel(copie, modele, fTypeBase, fAnneeExercice, visible);
                copie.Utilisateur = {utilisateur};
                copie.Secteur = {secteur};
                fRestBase.Add(copie);
            }
        }
        foundation::Next(sousProgress.get());
    }
}

// Empties the tables first so that the reload does not add to old rows. The year, sectors and
// users are passed on but not fTypeBase, and the parent progress goes straight to the call instead
// of a sub-progress made here.
void TGestionCreationBase::EcritPlanInterne(foundation::TProgress& progress)
{
    for (const auto* table :
         {&data::TSQLPlanComptableInterne::StaticClass(), &data::TSQLPlanComptableInterneUser::StaticClass(),
          &data::TSQLPlanComptableInterneHistorique::StaticClass()}) {
        Vide(fRestBase, *table);
    }
    accounting::CreateFromBaseParametrage(fRestBase, fRestBP, fAnneeExercice, fListeSecteur,
                                          fListeUtilisateur, nullptr, &progress);
}

void TGestionCreationBase::EcritListes(foundation::TProgress& progress)
{
    const auto& listes = ListesParDefaut();
    const auto sousProgress = foundation::TProgress::CreateSubProgress(
        &progress, static_cast<std::uint32_t>(listes.size()), "Liste par défaut");
    for (const char* liste : listes) {
        // The text is chosen by list name and type. Whatever comes back, an empty text included,
        // is handed on to SetTexte.
        const std::string texte = session::TSQLFichierTexteBP::GetTexte(
            fRestBP, std::string("ListeDeroulante/") + liste, fTypeBase);
        data::TSQLFichierTexte::SetTexte(fRestBase, std::string("/") + liste, texte);
        foundation::Next(sousProgress.get());
    }
}

void TGestionCreationBase::EcritParametrages()
{
    // Shows every terminal account, whatever VisibiliteCompteOfficiel decided: one hidden because
    // BCUtiliseImmo was off becomes visible, while accounts that are not terminal keep their
    // state.
    fRestBase.Execute("Update PlanComptableOfficiel Set visible=1 Where CompteTerminal");
    fRestBase.Execute("Update PlanComptableOfficielUser Set visible=1 Where CompteTerminal");
    // The users' analytic charts are emptied before PrepareAllPlans runs below, so that it does
    // not start from their old rows.
    for (const auto* table :
         {&data::TSQLPlanAnalytique1User::StaticClass(), &data::TSQLPlanAnalytique2User::StaticClass(),
          &data::TSQLPlanAnalytique3User::StaticClass()}) {
        Vide(fRestBase, *table);
    }
    auto* moteur = session::IBaseComptable::MoteurComptable();
    // The throw leaves Button1Click before its commit, so a missing engine also cancels the other
    // ticked steps.
    if (moteur == nullptr) {
        throw foundation::Error("Le moteur comptable n'est pas disponible");
    }
    moteur->PrepareAllPlans(fBase, fBase.ContexteComptable(), false, nullptr);
}

} // namespace ardela::ui
