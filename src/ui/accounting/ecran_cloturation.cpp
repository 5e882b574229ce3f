/*
 * Leads the user through a monthly or annual closing as a small set of pages, from the choice to
 * the outcome. Affiche is the way from one page to another: it switches the stack, runs the page's
 * entry method and refreshes the buttons from suivantPermis_. Cloture sends the request once the
 * waiting page is up and reads the exercise back before it reports success; otherwise EntreEchec
 * lists the logged errors. SetBase must be called before the user leaves the first page, because
 * the later ones read FBase.
 */
#include "ui/accounting/ecran_cloturation.h"

#include "accounting/generation/parametre_generation.h"
#include "data/audit/piste_audit_action.h"
#include "data/audit/piste_audit_dataset.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_utilisateur_base.h"
#include "foundation/core/date_time.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/messages/interaction.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

using foundation::TDateTime;

QString Q(const std::string& texte)
{
    return QString::fromStdString(texte);
}

// Takes the French settings explicitly, so the month names match the French texts around them
// rather than follow the system's language.
std::string Format(const char* image, TDateTime date)
{
    return foundation::FormatDateTime(image, date, foundation::FrenchFormatSettings());
}

// The last day of the month after the one of `date`.
TDateTime FinDuMoisSuivant(TDateTime date)
{
    // From 31 January 2024 this goes to 1 January, 1 February, then 29 February. DateOf drops the
    // time of day, so the last month still passes the "<= FinExercice()" test in
    // EntreClotureMensuelle.
    return foundation::DateOf(
        foundation::EndOfTheMonth(foundation::IncMonth(foundation::StartOfTheMonth(date))));
}

// Any answer other than Yes counts as a refusal, so closing the question without choosing leaves
// the wizard on its page.
bool Confirme(const std::string& texte)
{
    return foundation::Interaction().MessageDialog({texte,
                                                    foundation::DialogType::Confirmation,
                                                    {foundation::Button::Yes, foundation::Button::No}}) ==
           foundation::Answer::Yes;
}

constexpr const char* kIrreversible = "Cette procédure est irréversible, voulez-vous continuer ?";

// One page: its title, then its widgets.
QWidget* NouvellePage(QStackedWidget* pages, const char* titre, QVBoxLayout*& corps)
{
    auto* page = new QWidget(pages);
    corps = new QVBoxLayout(page);
    auto* entete = new QLabel(QString::fromUtf8(titre), page);
    auto police = entete->font();
    police.setBold(true);
    police.setPointSizeF(police.pointSizeF() * 1.3);
    entete->setFont(police);
    corps->addWidget(entete);
    // The stack numbers its pages in the order they are added, and Affiche and PageCourante
    // convert that index to and from Page directly. The constructor must therefore create the
    // pages in the order of the enum.
    pages->addWidget(page);
    return page;
}

// The layout is passed apart from the parent because it may belong to a group box inside the page.
// The label is returned for callers that change its text later, as SetBase does with the annual
// closing message.
QLabel* Texte(QWidget* parent, QVBoxLayout* corps, const char* texte)
{
    auto* label = new QLabel(QString::fromUtf8(texte), parent);
    label->setWordWrap(true);
    corps->addWidget(label);
    return label;
}

} // namespace

TEcranCloturation::TEcranCloturation(QWidget* parent)
    : QDialog(parent), FOldExercice(std::make_unique<data::TSQLExercices>())
{
    setWindowTitle(QStringLiteral("Assistant de clôture"));
    setObjectName(QStringLiteral("TEcranCloturation"));
    auto* racine = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    racine->addWidget(pages_);
    QVBoxLayout* corps = nullptr;

    auto* bienvenue = NouvellePage(pages_, "Bienvenue dans l'assistant de clôture", corps);
    sousTitre_ = new QLabel(bienvenue);
    corps->addWidget(sousTitre_);
    Texte(bienvenue, corps, "La clôture (mensuelle ou annuelle) est une action irréversible.");
    Texte(bienvenue, corps, "Choisissez l'option désirée puis cliquez sur Suivant.");
    RBClotureMensuel = new QRadioButton(QStringLiteral("Clôture mensuelle"), bienvenue);
    RBClotureAnnuel = new QRadioButton(QStringLiteral("Clôture annuelle de l'exercice"), bienvenue);
    // Annual is the default choice; SetBase moves it to monthly while the exercise is still
    // running.
    RBClotureAnnuel->setChecked(true);
    corps->addWidget(RBClotureMensuel);
    corps->addWidget(RBClotureAnnuel);
    lblMessageClotureAnnuelle = Texte(bienvenue, corps, "");
    lblMessageClotureAnnuelle->hide();
    corps->addStretch();

    auto* anterieur = NouvellePage(pages_, "Informations sur l'exercice précédent", corps);
    auto* nom = new QHBoxLayout;
    nom->addWidget(new QLabel(QStringLiteral("Nom de l'exercice précédent :"), anterieur));
    NomOldExercice = new QLabel(anterieur);
    nom->addWidget(NomOldExercice, 1);
    corps->addLayout(nom);
    auto* etat = new QHBoxLayout;
    etat->addWidget(new QLabel(QStringLiteral("Etat de l'exercice précédent :"), anterieur));
    EtatOldExercice = new QLabel(anterieur);
    etat->addWidget(EtatOldExercice, 1);
    corps->addLayout(etat);
    GBPasInfo = new QGroupBox(QStringLiteral("Informations manquantes"), anterieur);
    auto* pasInfo = new QVBoxLayout(GBPasInfo);
    Texte(GBPasInfo, pasInfo,
          "ArDeLa ne peut déterminer si l'exercice précédent est bien clôturé. Vous pouvez outrepasser ce "
          "test en cochant la case ci-dessous.");
    Texte(GBPasInfo, pasInfo, "Attention : La procédure est irréversible.");
    CBForceCloture = new QCheckBox(QStringLiteral("Oui, l'exercice précédent est clôturé"), GBPasInfo);
    pasInfo->addWidget(CBForceCloture);
    Texte(GBPasInfo, pasInfo, "ou je réalise mon premier exercice sur ArDeLa");
    GBPasInfo->hide();
    corps->addWidget(GBPasInfo);
    corps->addStretch();
    // On this page the tick alone opens the way forward when the state of the previous exercise is
    // unknown; unticking closes it again.
    connect(CBForceCloture, &QCheckBox::toggled, this, [this](bool coche) {
        suivantPermis_ = coche;
        MetAJourBoutons();
    });

    auto* mensuelle = NouvellePage(pages_, "Clôture mensuelle", corps);
    auto* deja = new QGroupBox(QStringLiteral("Période déjà clôturée"), mensuelle);
    auto* dejaCorps = new QVBoxLayout(deja);
    InfoLastPeriode = new QLabel(deja);
    dejaCorps->addWidget(InfoLastPeriode);
    corps->addWidget(deja);
    auto* aClore = new QGroupBox(QStringLiteral("Période à clôturer"), mensuelle);
    auto* aCloreCorps = new QVBoxLayout(aClore);
    aCloreCorps->addWidget(new QLabel(QStringLiteral("Réaliser la clôture mensuelle"), aClore));
    auto* periode = new QFormLayout;
    InfoDebutPeriode = new QLabel(aClore);
    periode->addRow(QStringLiteral("du mois de"), InfoDebutPeriode);
    ListeMois = new QComboBox(aClore);
    ListeMois->setMinimumContentsLength(14);
    periode->addRow(QStringLiteral("au mois de"), ListeMois);
    aCloreCorps->addLayout(periode);
    corps->addWidget(aClore);
    corps->addStretch();
    // Suivant needs a chosen month. The signal also fires while EntreClotureMensuelle fills the
    // list, since Qt selects the first item added to an empty combo box; that method clears the
    // selection afterwards.
    connect(ListeMois, &QComboBox::currentIndexChanged, this, [this](int index) {
        suivantPermis_ = index >= 0;
        MetAJourBoutons();
    });

    // MetAJourBoutons hides all four buttons on this page, so the user has nothing to click while
    // the closing runs.
    auto* enCours = NouvellePage(pages_, "Clôture en cours", corps);
    Texte(enCours, corps, "Clôture en cours, veuillez patienter");
    corps->addStretch();

    auto* echec = NouvellePage(pages_, "Erreur lors de la clôture", corps);
    Texte(echec, corps, "Une erreur s'est produite lors de la clôture.");
    Texte(echec, corps, "Veuillez consulter le message ci-dessous.");
    MemoErreur = new QPlainTextEdit(echec);
    MemoErreur->setReadOnly(true);
    corps->addWidget(MemoErreur, 1);

    NouvellePage(pages_, "Clôture réussie", corps);
    corps->addStretch();

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    btnPrecedent = new QPushButton(QStringLiteral("< &Précédent"), this);
    btnSuivant = new QPushButton(QStringLiteral("&Suivant >"), this);
    btnTerminer = new QPushButton(QStringLiteral("&Terminer"), this);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    for (auto* bouton : {btnPrecedent, btnSuivant, btnTerminer, btnAnnuler}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // click one of them. With an irreversible action behind Suivant, a button has to be
        // pressed on purpose.
        bouton->setAutoDefault(false);
        boutons->addWidget(bouton);
    }
    racine->addLayout(boutons);
    connect(btnSuivant, &QPushButton::clicked, this, [this] { Suivant(); });
    connect(btnPrecedent, &QPushButton::clicked, this, [this] { Precedent(); });
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog is accepted only after a successful closing; from the error page the same button
    // rejects it, and Execute then reports clotureAnnule.
    connect(btnTerminer, &QPushButton::clicked, this, [this] { reussite_ ? accept() : reject(); });
    resize(560, 340);
    // Comes last because Affiche updates the four buttons, which must exist by then. The base is
    // still null here, which the welcome page allows as it has no entry method.
    Affiche(Bienvenue);
}

TEcranCloturation::~TEcranCloturation() = default;

TClotureResult TEcranCloturation::Execute(session::IBaseComptable& base, QWidget* parent)
{
    // The request built in Cloture covers the list of all sectors, so the wizard does not open
    // from a single one. The refusal gives the same result as a cancelled wizard.
    if (base.SecteurCourant() != 1) {
        foundation::Interaction().MessageDialog(
            {"Vous devez basculer sur le secteur global pour continuer", foundation::DialogType::Error});
        return TClotureResult::clotureAnnule;
    }
    TEcranCloturation assistant(parent != nullptr ? parent : QApplication::activeWindow());
    assistant.SetBase(base);
    if (assistant.exec() != QDialog::Accepted) {
        return TClotureResult::clotureAnnule;
    }
    const auto resultat = !assistant.reussite_                      ? TClotureResult::clotureAnnule
                          : assistant.RBClotureMensuel->isChecked() ? TClotureResult::clotureMensuel
                                                                    : TClotureResult::clotureAnnuel;
    // Refreshes the user's context after the wizard too, so the caller goes on with the closed
    // period taken into account.
    base.ContexteUtilisateur().UpdateContexte();
    return resultat;
}

void TEcranCloturation::SetBase(session::IBaseComptable& base)
{
    FBase = &base;
    const auto* exercice = base.ContexteUtilisateur().Exercice();
    sousTitre_->setText(exercice != nullptr ? Q(exercice->Intitule) : QString());
    RBClotureAnnuel->setEnabled(true);
    lblMessageClotureAnnuelle->hide();
    // The end date is a day, so one is added to let that whole day pass. With an exercise ending
    // on 31 December, 31 December at 18:00 is still before 1 January at 00:00 and the annual
    // closing stays disabled; it opens on 1 January.
    if (base.Maintenant() < base.FinExercice() + 1) {
        RBClotureAnnuel->setEnabled(false);
        lblMessageClotureAnnuelle->setText(
            QStringLiteral("Vous ne pouvez pas clôturer une base avant la fin de son exercice"));
        lblMessageClotureAnnuelle->show();
        // Disabling a radio button does not uncheck it. Without this line the annual choice would
        // stay selected, and Suivant would act on it.
        RBClotureMensuel->setChecked(true);
    }
}

TEcranCloturation::Page TEcranCloturation::PageCourante() const
{
    return static_cast<Page>(pages_->currentIndex());
}

// The order matters: the page is switched first, suivantPermis_ gets its default (true on the
// welcome page only), the entry method may then change it, and the buttons are refreshed last from
// the final value.
void TEcranCloturation::Affiche(Page page)
{
    pages_->setCurrentIndex(page);
    suivantPermis_ = page == Bienvenue;
    switch (page) {
    case ExerciceAnterieur:
        EntreExerciceAnterieur();
        break;
    case ClotureMensuelle:
        EntreClotureMensuelle();
        break;
    case EnCours:
        // the page shows before the wait for the server
        QTimer::singleShot(0, this, [this] { Cloture(); });
        break;
    case Echec:
        EntreEchec();
        break;
    default:
        break;
    }
    MetAJourBoutons();
}

void TEcranCloturation::MetAJourBoutons()
{
    const Page page = PageCourante();
    const bool assistant = page == Bienvenue || page == ExerciceAnterieur || page == ClotureMensuelle;
    btnPrecedent->setVisible(assistant);
    btnPrecedent->setEnabled(page != Bienvenue);
    btnSuivant->setVisible(assistant);
    btnSuivant->setEnabled(suivantPermis_);
    btnAnnuler->setVisible(assistant);
    btnTerminer->setVisible(page == Echec || page == Reussite);
}

// Each path asks for confirmation once, at its last step before the closing: the annual one when
// leaving the previous-exercise page, the monthly one after the month is chosen. A refusal changes
// nothing and stays on the page.
void TEcranCloturation::Suivant()
{
    switch (PageCourante()) {
    case Bienvenue:
        mensuelle_ = RBClotureMensuel->isChecked();
        Affiche(ExerciceAnterieur);
        break;
    case ExerciceAnterieur:
        if (RBClotureAnnuel->isChecked() &&
            !Confirme(std::string("Vous avez demandé de clôturer l'exercice.\r\n") + kIrreversible)) {
            return;
        }
        // The tick is saved before the box is cleared, as clearing it fires the toggled handler
        // and resets suivantPermis_. A user who comes back from the monthly page must therefore
        // tick it again, and certifie_ is then set anew.
        certifie_ = CBForceCloture->isChecked();
        CBForceCloture->setChecked(false);
        Affiche(mensuelle_ ? ClotureMensuelle : EnCours);
        break;
    case ClotureMensuelle:
        if (!Confirme("Vous avez demandé de clôturer du mois de " + InfoDebutPeriode->text().toStdString() +
                      " au mois de " + ListeMois->currentText().toStdString() + ".\r\n" + kIrreversible)) {
            return;
        }
        Affiche(EnCours);
        break;
    default:
        break;
    }
}

// Going back also passes through Affiche, so the state of the previous exercise is queried again
// instead of being kept from the first visit.
void TEcranCloturation::Precedent()
{
    const Page page = PageCourante();
    if (page == ExerciceAnterieur) {
        Affiche(Bienvenue);
    } else if (page == ClotureMensuelle) {
        Affiche(ExerciceAnterieur);
    }
}

// Decides whether the user may go on, from the best source available: the exercise's own record,
// then the audit trail, then the user's word. A record that exists settles the matter, and one
// that is not closed blocks the wizard without offering the certification box.
void TEcranCloturation::EntreExerciceAnterieur()
{
    suivantPermis_ = false;
    GBPasInfo->hide();
    // Exercises are looked up by their year, so for 2024 the record read is 2023.
    const data::TID precedent = FBase->AnneeExercice() - 1;
    QFont police = NomOldExercice->font();
    police.setBold(false);
    police.setItalic(false);
    NomOldExercice->setFont(police);
    if (FBase->RestClient().Retrieve(precedent, *FOldExercice)) {
        NomOldExercice->setText(Q(FOldExercice->Intitule));
        if (FOldExercice->Cloturee) {
            EtatOldExercice->setText(QStringLiteral("Clôturé"));
            suivantPermis_ = true;
        } else {
            EtatOldExercice->setText(QStringLiteral("Non clôturé"));
            foundation::Interaction().MessageDialog(
                {"L'exercice précédent ne semble pas clôturé, vous ne pouvez pas continuer",
                 foundation::DialogType::Information});
        }
        return;
    }
    NomOldExercice->setText(QStringLiteral("Aucun exercice"));
    police.setBold(true);
    police.setItalic(true);
    NomOldExercice->setFont(police);
    // Without a record of that year, a closing entry for it in the audit trail is enough to treat
    // it as closed.
    if (FBase->PisteAuditDataset().GetRecords(&data::TPAClotureExercice::StaticClass(), precedent, {}, {})) {
        EtatOldExercice->setText(QStringLiteral("Clôturé"));
        suivantPermis_ = true;
        return;
    }
    EtatOldExercice->setText(QStringLiteral("Inconnu"));
    GBPasInfo->show();
    // The box keeps its tick when the user goes back to the welcome page, so its present state is
    // read rather than assuming it is empty.
    suivantPermis_ = CBForceCloture->isChecked();
}

void TEcranCloturation::EntreClotureMensuelle()
{
    // The end of the closed period drives the whole page. If it is 31 March, the period to close
    // starts in April (31 March + 1 day) and the list runs from April to the last month ending
    // within the exercise. If it lies before the start of the exercise, nothing has been closed
    // yet.
    const TDateTime fin = FBase->DateFinPeriodeCloture();
    InfoLastPeriode->setText(FBase->DebutExercice() > fin
                                 ? QStringLiteral("Aucune période de votre exercice n'est clôturé")
                                 : Q("Votre exercice est clôturé jusqu'au " + Format("d mmmm yyyy", fin)));
    InfoDebutPeriode->setText(Q(Format("mmmm yyyy", fin + 1)));
    // Filled on the first visit only, so moving back and forth does not add the months twice.
    // mois_ and ListeMois grow together, because Cloture uses the index of the combo box to find
    // the date in mois_.
    if (mois_.empty()) {
        for (TDateTime d = FinDuMoisSuivant(fin); d <= FBase->FinExercice(); d = FinDuMoisSuivant(d)) {
            mois_.emplace_back(d);
            ListeMois->addItem(Q(Format("mmmm yyyy", d)));
        }
    }
    ListeMois->setEnabled(!mois_.empty());
    // Nothing is preselected: the user must pick the last month to close, and until then Suivant
    // stays disabled. With no month left, the list is disabled and this page leads no further.
    ListeMois->setCurrentIndex(-1);
    suivantPermis_ = false;
}

void TEcranCloturation::Cloture()
{
    MemoErreur->clear();
    reussite_ = false;
    auto& base = *FBase;
    // the rights may have changed since the wizard opened
    if (!session::TVerifDroit::TestDroitAdmin(base.Autorisations(), {data::TDroitAdmin::daGestionPlan},
                                              "TEcranCloturation.Cloture")) {
        Affiche(Echec);
        return;
    }
    // The certification goes to the audit trail just before the request, once the rights have been
    // checked, and the flag is cleared so that it is written once.
    if (certifie_) {
        base.PisteAuditDataset().ClotureExerciceAnterieur("Certifié par l'utilisateur");
        certifie_ = false;
    }
    const bool mensuelle = RBClotureMensuel->isChecked();
    const auto index = ListeMois->currentIndex();
    const TDateTime fin =
        mensuelle && index >= 0 ? mois_[static_cast<std::size_t>(index)].LaDate : base.FinExercice();
    const auto* utilisateur = base.Utilisateur();
    // The period starts at the beginning of the exercise even for a monthly closing: with March
    // already closed and June chosen, an exercise starting on 1 January is sent as 1 January to 30
    // June. The annual closing goes up to the end of the exercise.
    const auto niveau = base.LanceGeneration(
        foundation::TTypeGeneration::tgCloture,
        mensuelle ? foundation::TPeriodeGeneration::pgDates : foundation::TPeriodeGeneration::pgToutExercice,
        static_cast<int>(base.AnneeExercice()), base.DebutExercice(), fin,
        utilisateur != nullptr ? utilisateur->ID : 0, accounting::ListeTousSecteur(base.RestClient()), false,
        foundation::TGEOption::geoDateOp);
    if (niveau != foundation::TNiveauErreur::neError) {
        base.ContexteUtilisateur().UpdateContexte();
        data::TSQLExercices exercice;
        // A level below error is not taken as proof. The exercise is read again, and the closing
        // counts only if its closed period reaches the requested end: for 30 June, a record still
        // at 31 May is a failure. Both sides are cut to the day so that a time of day cannot upset
        // the comparison.
        if (!base.RestClient().Retrieve(base.AnneeExercice(), exercice) ||
            foundation::DateOf(fin) > foundation::DateOf(exercice.FinPeriodeCloturee())) {
            MemoErreur->appendPlainText(QStringLiteral("Une probléme est survenu lors de la clôture"));
            MemoErreur->appendPlainText(QStringLiteral("Contactez l'assistance"));
        } else {
            reussite_ = true;
        }
    }
    Affiche(reussite_ ? Reussite : Echec);
}

// Adds to what Cloture may already have written in the memo. The headings rely on the sort by
// sector, then test: a new one is written whenever the value differs from the row before.
void TEcranCloturation::EntreEchec()
{
    const auto erreurs = FBase->RestClient().RetrieveRows<data::TSQLLogGeneration>(
        "(Exercice=?) and (NiveauErreur>?) Order By Secteur, IdTestGeneration",
        {foundation::Value(FBase->AnneeExercice()), foundation::Value(2)});
    // Empty at first, so the first row opens its headings whatever its sector and test numbers
    // are.
    std::optional<std::int64_t> secteur;
    std::optional<std::int32_t> test;
    for (const auto& erreur : erreurs) {
        if (erreur.Secteur != secteur) {
            if (!MemoErreur->toPlainText().isEmpty()) {
                MemoErreur->appendPlainText({});
                MemoErreur->appendPlainText({});
            }
            MemoErreur->appendPlainText(Q("SECTEUR " + std::to_string(erreur.Secteur) + " : " +
                                          FBase->SecteurNameByID(erreur.Secteur)));
            secteur = erreur.Secteur;
            // Forgets the test when the sector changes, so the same test gets its heading again.
            // Rows (sector 1, test 10) twice, then (sector 2, test 10), give one message with two
            // references under sector 1, and the message again with one reference under sector 2.
            test.reset();
        }
        if (erreur.IdTestGeneration != test) {
            MemoErreur->appendPlainText(Q("      * " + erreur.Message));
            test = erreur.IdTestGeneration;
        }
        MemoErreur->appendPlainText(
            Q("              - " + erreur.TableReference + " (id=" + erreur.IDReference + ")"));
    }
    // a request refused before its tests says why in its own row
    if (MemoErreur->toPlainText().isEmpty()) {
        data::TSQLParametreGeneration demande;
        const auto* utilisateur = FBase->Utilisateur();
        // The request is found by user, exercise and type, so without a user there is no lookup
        // and the memo stays empty.
        if (utilisateur != nullptr &&
            FBase->RestClient().Retrieve(
                "(Utilisateur=?) AND (Exercice=?) AND (TypeGeneration=?)",
                {foundation::Value(utilisateur->ID), foundation::Value(FBase->AnneeExercice()),
                 foundation::Value(static_cast<std::int64_t>(foundation::TTypeGeneration::tgCloture))},
                demande) &&
            !demande.ErrorMessage.empty()) {
            MemoErreur->appendPlainText(Q(demande.ErrorMessage));
        }
    }
}

} // namespace ardela::ui
