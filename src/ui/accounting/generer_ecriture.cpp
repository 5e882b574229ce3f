/*
 * Collects the settings of a ledger generation in a modal dialog, has the accounting base run it,
 * then recomputes the balances. Execute opens the dialog, and once it is accepted calls Lance,
 * which reads the controls through Demande and passes them to LanceGeneration under a progress
 * window. The period buttons and the date edits are kept in step by ChoixPeriode and
 * ActiveControles, which call each other, so a change to one must be checked against the other.
 * Demande reads the controls afresh at each call, and nothing else stores the request.
 */
#include "ui/accounting/generer_ecriture.h"

#include "accounting/generation/parametre_generation.h"
#include "data/model/sql_utilisateur_base.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "session/base/moteur_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/roles/role_comptable.h"
#include "ui/foundation/form_progress.h"
#include "ui/foundation/qt_dates.h"
#include "ui/foundation/qt_text.h"
#include "ui/foundation/run_handler.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

using foundation::TPeriodeGeneration;
using foundation::TTypeGeneration;

QRadioButton* Bouton(const char* texte, QWidget* parent, const char* nom)
{
    auto* bouton = new QRadioButton(QString::fromUtf8(texte), parent);
    bouton->setObjectName(QString::fromLatin1(nom));
    return bouton;
}

QDateEdit* Date(QWidget* parent, const char* nom)
{
    auto* date = new QDateEdit(parent);
    date->setObjectName(QString::fromLatin1(nom));
    date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    date->setCalendarPopup(true);
    return date;
}

// The window's pause: a second of events, so that the progress repaints and "Annuler" answers.
void PauseFenetre(std::chrono::milliseconds duree)
{
    // The single-shot timer quits this local loop after duree, so the caller is held for that long
    // while timers and repaints are still served.
    QEventLoop boucle;
    QTimer::singleShot(duree, &boucle, &QEventLoop::quit);
    boucle.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace

// Turns a period choice into a pair of dates without touching any control. For a year from
// 01/01/2024 to 31/12/2024, pgAujourdhui gives 01/01 to 15/03 when today is 15/03/2024, and 01/01
// to 31/12 when today is 10/02/2025. Only the upper end is capped here.
TBornes BornesPeriode(TPeriodeGeneration Periode, TBornes Exercice, foundation::TDateTime Aujourdhui,
                      TBornes Saisies)
{
    switch (Periode) {
    case TPeriodeGeneration::pgToutExercice:
        return Exercice;
    case TPeriodeGeneration::pgAujourdhui:
        return {Exercice.Debut, Aujourdhui > Exercice.Fin ? Exercice.Fin : Aujourdhui};
    case TPeriodeGeneration::pgDates:
        break;
    }
    return Saisies;
}

TGenererEcriture::TGenererEcriture(session::IBaseComptable& Base, bool GenerationForcee, QWidget* parent)
    : QDialog(parent), FBase(Base), fGenerationForcee(GenerationForcee)
{
    setObjectName(QStringLiteral("GenererEcriture"));
    setWindowTitle(QStringLiteral("Paramêtres de la génération des écritures"));
    auto* colonne = new QVBoxLayout(this);

    RadioGroup1 = new QGroupBox(QStringLiteral("Type de génération"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto* types = new QGridLayout(RadioGroup1);
    auto* groupeTypes = new QButtonGroup(this);
    const char* const textes[] = {"Toutes les lignes", "Uniquement les lignes pointées",
                                  "Uniquement les lignes non pointées", "Uniquement les \"à nouveaux\""};
    for (int i = 0; i < 4; ++i) {
        Types[i] = new QRadioButton(QString::fromUtf8(textes[i]), RadioGroup1);
        // The index i ties three things together: the caption in textes, the button in Types and
        // the entry of kTypesGeneration that Demande returns. Reordering one without the others
        // would generate the wrong kind of lines.
        groupeTypes->addButton(Types[i], i);
        // two columns, filled down first
        types->addWidget(Types[i], i % 2, i / 2);
    }
    Types[0]->setChecked(true);
    colonne->addWidget(RadioGroup1);

    auto* GroupBox1 = new QGroupBox(QStringLiteral("Options de génération"), this);
    auto* options = new QHBoxLayout(GroupBox1);
    RBDateOperation = Bouton("Date d'opération", GroupBox1, "RBDateOperation");
    RBDateValeur = Bouton("Date de valeur", GroupBox1, "RBDateValeur");
    RBDateOperation->setChecked(true);
    options->addWidget(RBDateOperation);
    options->addWidget(RBDateValeur);
    colonne->addWidget(GroupBox1);

    auto* grpPeriodeGenere = new QGroupBox(QStringLiteral("Période à générer"), this);
    auto* periode = new QGridLayout(grpPeriodeGenere);
    rbToutExercice = Bouton("Tout l'exercice", grpPeriodeGenere, "rbToutExercice");
    rbAujourdhui = Bouton("Aujourd'hui", grpPeriodeGenere, "rbAujourdhui");
    rbDates = Bouton("Selon les dates", grpPeriodeGenere, "rbDates");
    rbToutExercice->setChecked(true);
    periode->addWidget(rbToutExercice, 0, 0);
    periode->addWidget(rbAujourdhui, 1, 0);
    periode->addWidget(rbDates, 2, 0);
    deDateDebut = Date(grpPeriodeGenere, "deDateDebut");
    deDateFin = Date(grpPeriodeGenere, "deDateFin");
    periode->addWidget(new QLabel(QStringLiteral("Du"), grpPeriodeGenere), 2, 1);
    periode->addWidget(deDateDebut, 2, 2);
    periode->addWidget(new QLabel(QStringLiteral("Au"), grpPeriodeGenere), 2, 3);
    periode->addWidget(deDateFin, 2, 4);
    colonne->addWidget(grpPeriodeGenere);

    auto* boutons = new QDialogButtonBox(this);
    btnOK = boutons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // QDialog::accept is virtual, so OK reaches the override of this class and its date check.
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    colonne->addWidget(boutons);

    // the start ends a day before the year's end, the end begins a day after its start
    const auto debut = FBase.DebutExercice();
    const auto fin = FBase.FinExercice();
    // The edits clamp what they are given to these ranges. For a year from 01/01 to 31/12 the
    // start can go up to 30/12 and the end down to 02/01. The two ranges overlap, so a start after
    // the end can still be typed and has to be checked on OK.
    deDateDebut->setDateRange(VersQDate(debut), VersQDate(foundation::IncDay(fin, -1)));
    deDateFin->setDateRange(VersQDate(foundation::IncDay(debut, 1)), VersQDate(fin));

    // A change of type toggles two buttons, one off and one on; testing coche makes the controls
    // refresh once, when the new choice is already in place.
    connect(groupeTypes, &QButtonGroup::idToggled, this, [this](int, bool coche) {
        if (coche) {
            ActiveControles();
        }
    });
    for (QRadioButton* bouton : {rbToutExercice, rbAujourdhui, rbDates}) {
        // The signal is clicked rather than toggled, so setChecked in ActiveControles does not
        // come back here; that method calls ChoixPeriode itself.
        connect(bouton, &QRadioButton::clicked, this, [this] { ChoixPeriode(); });
    }
    // the default "Tout l'exercice" holds the year's dates from the start
    ChoixPeriode();
}

TGenererEcriture::~TGenererEcriture() = default;

std::function<void(session::TAttenteGeneration&)>& TGenererEcriture::ReglageAttente()
{
    // One function shared by every dialog of the process, returned by reference so that a caller
    // can assign it. It is empty until then, and Lance tests it before calling.
    static std::function<void(session::TAttenteGeneration&)> reglage;
    return reglage;
}

TPeriodeGeneration TGenererEcriture::Periode() const
{
    if (rbAujourdhui->isChecked()) {
        return TPeriodeGeneration::pgAujourdhui;
    }
    // The whole year is the fallback, returned whenever neither of the two other buttons is
    // checked.
    return rbDates->isChecked() ? TPeriodeGeneration::pgDates : TPeriodeGeneration::pgToutExercice;
}

// Reads the edits before writing them, so with "Selon les dates" the same values are put back and
// the user's entry survives. The other two choices overwrite it, and coming back to "Selon les
// dates" does not restore it.
void TGenererEcriture::ChoixPeriode()
{
    const TBornes bornes =
        BornesPeriode(Periode(), {FBase.DebutExercice(), FBase.FinExercice()}, foundation::Date(),
                      {VersTDateTime(deDateDebut->date()), VersTDateTime(deDateFin->date())});
    deDateDebut->setDate(VersQDate(bornes.Debut));
    deDateFin->setDate(VersQDate(bornes.Fin));
    ActiveControles();
}

// Opening entries admit no other choice than the whole year by operation date, so that type greys
// the options and forces both values.
void TGenererEcriture::ActiveControles()
{
    const bool aNouveaux = Demande().Type == TTypeGeneration::tgANouveaux;
    for (QRadioButton* bouton : {RBDateOperation, RBDateValeur, rbToutExercice, rbAujourdhui, rbDates}) {
        bouton->setEnabled(!aNouveaux);
    }
    if (aNouveaux) {
        RBDateOperation->setChecked(true);
        if (!rbToutExercice->isChecked()) {
            rbToutExercice->setChecked(true);
            // ChoixPeriode calls this method again. By then rbToutExercice is checked, so the
            // second pass skips this block and settles the date edits; the return avoids doing
            // that twice.
            ChoixPeriode();
            return;
        }
    }
    const bool dates = !aNouveaux && rbDates->isChecked();
    deDateDebut->setEnabled(dates);
    deDateFin->setEnabled(dates);
}

TDemandeGeneration TGenererEcriture::Demande() const
{
    TDemandeGeneration demande;
    for (std::size_t i = 0; i < Types.size(); ++i) {
        if (Types[i]->isChecked()) {
            demande.Type = kTypesGeneration[i];
        }
    }
    demande.Periode = Periode();
    demande.DateOption =
        RBDateValeur->isChecked() ? foundation::TGEOption::geoDateVal : foundation::TGEOption::geoDateOp;
    demande.Debut = VersTDateTime(deDateDebut->date());
    // The dates always come from the edits, even for the whole year or today, which is why
    // ChoixPeriode must have filled them beforehand.
    demande.Fin = VersTDateTime(deDateFin->date());
    // the current sector alone, the general one included
    demande.ListeSecteur = accounting::ListeSecteur(FBase.SecteurCourant());
    demande.Exercice = static_cast<int>(FBase.AnneeExercice());
    const auto* utilisateur = FBase.Utilisateur();
    // With no user on the base the request carries the identifier 0.
    demande.Utilisateur = utilisateur != nullptr ? utilisateur->ID : 0;
    demande.Forcee = fGenerationForcee;
    return demande;
}

void TGenererEcriture::Lance()
{
    const TDemandeGeneration demande = Demande();
    // Equal dates pass and ask for a single day. The check comes before the progress window is
    // created, and the message takes the end first, then the start.
    if (demande.Debut > demande.Fin) {
        const auto& reglages = foundation::FrenchFormatSettings();
        throw foundation::ErrorArdeLa(
            117, {foundation::Value(foundation::FormatDateTime("dd/mm/yyyy", demande.Fin, reglages)),
                  foundation::Value(foundation::FormatDateTime("dd/mm/yyyy", demande.Debut, reglages))});
    }
    TFormProgress fenetre(this);
    fenetre.SetTitre(QStringLiteral("Génération des écritures en cours, veuillez patienter ..."));
    fenetre.SetVisibleButton(true);
    bool abandon = false;
    // The button only raises a flag, which the wait reads through attente.Abandon.
    connect(&fenetre, &TFormProgress::AnnulationDemandee, &fenetre, [&abandon] { abandon = true; });
    fenetre.show();
    auto& progress = fenetre.Progress();
    progress.SetMaximum(3);
    // Without an accounting engine the preparation of the charts is skipped and the generation
    // goes on.
    if (auto* moteur = session::IBaseComptable::MoteurComptable()) {
        moteur->PrepareAllPlans(FBase, FBase.ContexteComptable(), false, nullptr);
    }
    progress.Next("Génération sur le serveur");
    session::TAttenteGeneration attente;
    attente.Pause = PauseFenetre;
    attente.Abandon = [&abandon] { return abandon; };
    if (ReglageAttente()) {
        // The hook runs after Pause and Abandon are set, so it may replace either; Progress is
        // assigned later and overrides what the hook put there.
        ReglageAttente()(attente);
    }
    auto suivi = foundation::TProgress::CreateSubProgress(&progress, 1, "Génération sur le serveur");
    // The wait holds a plain pointer, so suivi must live until LanceGeneration returns. It is
    // released before the main progress moves to its next step.
    attente.Progress = suivi.get();
    FBase.LanceGeneration(demande.Type, demande.Periode, demande.Exercice, demande.Debut, demande.Fin,
                          demande.Utilisateur, demande.ListeSecteur, demande.Forcee, demande.DateOption,
                          attente);
    suivi.reset();
    progress.Next("Calcul des soldes");
    FBase.ResetTableBalances(&progress);
}

void TGenererEcriture::accept()
{
    const auto demande = Demande();
    // the dates are checked with the dialog still open; any later failure closes it
    if (demande.Debut > demande.Fin) {
        // With these dates Lance raises at its own check, before any window or request, and the
        // return leaves the dialog open for correction. Valid dates do not launch anything here:
        // the dialog closes and Execute does the work.
        RunHandler([this] { Lance(); });
        return;
    }
    QDialog::accept();
}

void TGenererEcriture::Execute(session::IBaseComptable& Base, bool GenerationForcee, QWidget* parent)
{
    TGenererEcriture dialogue(Base, GenerationForcee, parent);
    if (dialogue.exec() != QDialog::Accepted) {
        throw foundation::EAbort();
    }
    // The dialog is closed but still alive on the stack, so Demande can read its controls. What
    // Lance raises goes straight to the caller.
    dialogue.Lance();
}

} // namespace ardela::ui
