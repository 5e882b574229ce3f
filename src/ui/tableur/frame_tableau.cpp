/*
 * Joins the workbook, its grid and the open base into one screen, with a formula line and a
 * "modified" mark above the grid. FClasseur and FRepertoire belong to the frame and the grid works
 * on them through pointers, so replacing the workbook's content must be followed by
 * FCalc->Recharge(). Connect prepares the functions that read the base, then reopens the
 * remembered workbook or starts a new one; DeConnect stores the reference and undoes this in
 * reverse. Edits come back as DonneesModifiees and set FTableauModifie, which AccepteAbandon
 * consults before the workbook is dropped. Saving goes through FNomFichier, whose Valide flag
 * decides between a direct save and the dialog.
 */
#include "ui/tableur/frame_tableau.h"

#include "foundation/core/error_ardela.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "reports/tableur/fonctions_tableur.h"
#include "session/roles/role_comptable.h"
#include "ui/foundation/qt_text.h"
#include "ui/foundation/run_handler.h"
#include "ui/shell/fabrique_cadres.h"
#include "ui/support/menu_aide.h"
#include "ui/tableur/dialog_choix_tableau.h"
#include "ui/tableur/grille_tableur.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

using reports::TypeSheetTableau;

constexpr const char* kQuestionSauvegarde = "Voulez-vous sauvegarder vos modifications ?";

} // namespace

TFrameTableau::TFrameTableau(QWidget* AOwner) : TFrameCadreDetail(AOwner), FCalc(nullptr)
{
    setObjectName(QStringLiteral("FrameTableau"));
    auto* colonne = new QVBoxLayout(PanelCadreGrille);
    colonne->setContentsMargins(0, 0, 0, 0);
    auto* barre = new QHBoxLayout;
    barre->addWidget(new QLabel(QStringLiteral("Formule :"), PanelCadreGrille));
    EditFormule = new QLineEdit(PanelCadreGrille);
    EditFormule->setReadOnly(true);
    barre->addWidget(EditFormule, 1);
    LabelModifie = new QLabel(PanelCadreGrille);
    LabelModifie->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    barre->addWidget(LabelModifie);
    BtAide = new QToolButton(PanelCadreGrille);
    BtAide->setText(QStringLiteral("Aide en ligne"));
    BtAide->setPopupMode(QToolButton::MenuButtonPopup);
    BtAide->setMenu(new QMenu(BtAide));
    barre->addWidget(BtAide);
    colonne->addLayout(barre);
    // The grid is built before the connections and SetClasseur below, which all use FCalc.
    FCalc = new TGrilleTableur(PanelCadreGrille);
    colonne->addWidget(FCalc, 1);
    PanelBoutton->hide();
    // Passes the frame as its private IGrilleMenus side, through which AddMenuEdition and
    // AddMenuAction are reached.
    SetMainGrille(this);

    // Builds an action whose handler goes through RunHandler. Code that calls a handler method
    // directly, as AccepteAbandon does, gets its exceptions unfiltered.
    const auto action = [this](const char* titre, void (TFrameTableau::*handler)()) {
        auto* a = new QAction(QString::fromUtf8(titre), this);
        connect(a, &QAction::triggered, this, [this, handler] { RunHandler([&] { (this->*handler)(); }); });
        return a;
    };
    actNouveau = action("Nouveau", &TFrameTableau::ActionNouveau);
    actCharger = action("Charger", &TFrameTableau::ActionCharger);
    actEnregistrer = action("Enregistrer", &TFrameTableau::ActionEnregistrer);
    actEnregistrer->setShortcut(QKeySequence::Save);
    actEnregistrerSous = action("Enregistrer sous ...", &TFrameTableau::ActionEnregistrerSous);
    actAfficherFormules = action("Afficher les formules", &TFrameTableau::ActionAfficherFormules);
    actAfficherFormules->setCheckable(true);
    actRecalcul = action("Recalcul la feuille", &TFrameTableau::ActionRecalcul);
    actRecalcul->setShortcut(QKeySequence(Qt::Key_F9));
    actZoneImpression =
        action("Définir la zone de selection comme zone d'impression", &TFrameTableau::ActionZoneImpression);
    actFormatPages = action("Format des pages à l'impression", &TFrameTableau::ActionFormatPages);
    actPreVisualisation = action("Pré-Visualisation de l'impression", &TFrameTableau::ActionPreVisualisation);
    actImprimer = action("Imprimer", &TFrameTableau::ActionImprimer);

    // The grid emits this after its recalculation, for typed values, formats and column widths
    // alike. F9 emits nothing and so does not mark the workbook as modified.
    connect(FCalc, &TGrilleTableur::DonneesModifiees, this, [this] {
        SetTableauModifie(true);
        // the active cell's formula as it now is
        MontreFormule(FCalc->CelluleLigne(), FCalc->CelluleColonne());
    });
    connect(FCalc, &TGrilleTableur::CelluleActiveChangee, this,
            [this](int ligne, int col) { MontreFormule(ligne, col); });
    connect(BtAide, &QToolButton::clicked, this, [] { TMenuAide::ChargeWikiCourant(); });
    // These addresses stay valid for the life of the frame because ChargeReference moves new
    // content into FClasseur instead of replacing the object.
    FCalc->SetClasseur(&FClasseur, &FRepertoire);
}

// Defined here because the unique_ptr members point to types the header only declares; their
// destruction needs the full definitions.
TFrameTableau::~TFrameTableau() = default;

// Reconnecting first closes the previous connection, which can throw EAbort when the person keeps
// a modified workbook; nothing of the new base has been installed by then. The connected mark is
// set last, once a workbook is on the screen.
void TFrameTableau::Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire)
{
    if (Connecter()) {
        DeConnect(false);
    }
    // Comes before the loading because ChargeReference works through Base() and returns false
    // while it is null.
    TFrameCadreDetail::Connect(Base, InfoComplementaire);
    FAide = std::make_unique<TMenuAide>(Base, BtAide->menu(), session::TypeEcranAide::ea_Tableau, window());
    setVisible(true);
    SetTableauModifie(false);
    FUtil = std::make_unique<reports::TUtil_dxSpreadSheet>(*Base, FRepertoire);
    // Must be in place before ChargeReference, whose recalculation calls it. FUtil was given the
    // same FRepertoire that the grid passes to the calculation.
    FCalc->AvantRecalcul = [this] { FUtil->AvantRecalcul(); };
    FNomFichier = reports::TableauMemorise(*Base);
    bool charge = false;
    try {
        charge = ChargeReference(FNomFichier);
    } catch (const std::exception& e) {
        // a workbook that cannot be read leaves the screen usable on a new one
        foundation::AfficheException(e);
    }
    // Covers both a false return and an exception, so the grid has a workbook in either case.
    if (!charge) {
        NouveauClasseur();
    }
    for (std::size_t i = 0; i < FClasseur.NombreFeuilles(); ++i) {
        FClasseur.FeuilleNumero(i).AfficheZeros = false;
    }
    FCalc->Recharge();
    SetConnecter(true);
}

// Forcee skips the question about unsaved changes and closes anyway. Otherwise a refusal throws
// EAbort before anything is released, so the screen stays connected and usable.
void TFrameTableau::DeConnect(bool Forcee)
{
    if (!Forcee && !AccepteAbandon(true)) {
        throw foundation::EAbort();
    }
    if (Base() != nullptr && FUtil) {
        // Only the reference is remembered, not the content; Connect reads it back through
        // TableauMemorise.
        reports::MemoriseTableau(*Base(), FNomFichier);
    }
    // The hook dereferences FUtil, so it is removed before FUtil is destroyed.
    FCalc->AvantRecalcul = nullptr;
    FUtil.reset();
    FAide.reset();
    hide();
    SetConnecter(false);
}

void TFrameTableau::AddMenuEdition(ICadreDetail& Cadre, QMenu* Menu)
{
    if (Menu == nullptr) {
        return;
    }
    Cadre.CreateMenuFromAction(actNouveau, Menu);
    Cadre.CreateMenuFromAction(actCharger, Menu);
    Cadre.CreateMenuFromAction(actEnregistrer, Menu);
    Cadre.AddSeparteur(Menu);
    Cadre.CreateMenuFromAction(actEnregistrerSous, Menu);
    Cadre.AddSeparteur(Menu);
    Cadre.CreateMenuFromAction(actAfficherFormules, Menu);
}

void TFrameTableau::AddMenuAction(ICadreDetail& Cadre, QMenu* Menu)
{
    if (Menu == nullptr) {
        return;
    }
    Cadre.CreateMenuFromAction(actRecalcul, Menu);
    Cadre.AddSeparteur(Menu);
    Cadre.CreateMenuFromAction(actZoneImpression, Menu);
    Cadre.CreateMenuFromAction(actFormatPages, Menu);
    Cadre.CreateMenuFromAction(actPreVisualisation, Menu);
    Cadre.CreateMenuFromAction(actImprimer, Menu);
}

// The flag and its label change together here; writing FTableauModifie elsewhere would let the
// screen show the wrong state.
void TFrameTableau::SetTableauModifie(bool value)
{
    FTableauModifie = value;
    LabelModifie->setText(value ? QStringLiteral("Tableau modifié") : QString());
}

// Unmodified or answered "No" gives true, "Cancel" gives false, and "Yes" depends on the save.
// annulable adds the Cancel button.
bool TFrameTableau::AccepteAbandon(bool annulable)
{
    if (!FTableauModifie) {
        return true;
    }
    const auto reponse = foundation::Interaction().MessageDialog(
        {kQuestionSauvegarde, foundation::DialogType::Confirmation,
         annulable ? foundation::kButtonsYesNoCancel : foundation::kButtonsYesNo});
    if (reponse == foundation::Answer::Yes) {
        try {
            ActionEnregistrer();
        } catch (const foundation::EAbort&) {
            // An abandoned save is already the person's choice, so it is treated as a refusal
            // without a message.
            return false;
        } catch (const std::exception& e) {
            // the workbook stays on the screen rather than going with a failed save
            foundation::AfficheException(e);
            return false;
        }
        // a save that did not happen (its dialog cancelled) keeps the workbook
        return !FTableauModifie;
    }
    return reponse == foundation::Answer::No;
}

// Only Valide is reset: the next save therefore goes through the dialog, where the old name still
// serves as the suggestion.
void TFrameTableau::NouveauClasseur()
{
    FClasseur.Nouveau();
    FClasseur.FeuilleNumero(0).AfficheZeros = false;
    FNomFichier.Valide = false;
    // The sheets have just been replaced, and the grid's model holds a pointer to one of them
    // until this call.
    FCalc->Recharge();
    SetTableauModifie(false);
}

bool TFrameTableau::ChargeReference(const reports::TypeNomFichierTableau& reference)
{
    if (Base() == nullptr) {
        return false;
    }
    // Reading into a local workbook keeps the screen's content and reference intact if the read
    // returns false or throws.
    reports::Classeur lu;
    const bool charge = reports::ChargeTableau(*Base(), reference, lu);
    if (charge) {
        FNomFichier = reference;
        FClasseur = std::move(lu);
        for (std::size_t i = 0; i < FClasseur.NombreFeuilles(); ++i) {
            FClasseur.FeuilleNumero(i).AfficheZeros = false;
            FClasseur.FeuilleNumero(i).AfficheFormules = actAfficherFormules->isChecked();
        }
        // The order matters: Recharge points the model at the new sheets, then Recalcule computes
        // and refreshes through that pointer.
        FCalc->Recharge();
        FCalc->Recalcule();
    }
    // Also reached when nothing was loaded; both callers then open a new workbook.
    SetTableauModifie(false);
    return charge;
}

// Cleared first, so a missing cell or a plain value leaves the line empty. A formula appears as it
// was typed, not as its result.
void TFrameTableau::MontreFormule(int ligne, int colonne)
{
    EditFormule->clear();
    const reports::Feuille* f = FCalc->FeuilleActive();
    const reports::Cellule* c = f != nullptr ? f->Trouve(ligne, colonne) : nullptr;
    if (c != nullptr && c->EstFormule()) {
        EditFormule->setText(ToQString(c->Saisie));
    }
}

void TFrameTableau::ActionNouveau()
{
    if (!AccepteAbandon(true)) {
        return;
    }
    NouveauClasseur();
}

void TFrameTableau::ActionCharger()
{
    if (Base() == nullptr || !AccepteAbandon(true)) {
        return;
    }
    const auto choix = TDialogChoixTableauForm::Charge(*Base(), this);
    if (!choix.Valide) {
        return;
    }
    // the screen aims at the chosen workbook once it is read: a save never overwrites one
    // that could not be
    if (!ChargeReference(choix)) {
        NouveauClasseur();
    }
}

void TFrameTableau::ActionEnregistrer()
{
    if (Base() == nullptr) {
        return;
    }
    // A direct save needs a valid reference with both a folder and a name; a new workbook fails on
    // Valide.
    if (!FNomFichier.Valide || FNomFichier.CheminFichier.empty() || FNomFichier.Nomfichier.empty()) {
        ActionEnregistrerSous();
        return;
    }
    reports::SauveTableau(*Base(), FNomFichier, FClasseur);
    // Reached only if SauveTableau did not throw, so a failed save keeps the modified mark that
    // AccepteAbandon relies on.
    SetTableauModifie(false);
}

void TFrameTableau::ActionEnregistrerSous()
{
    if (Base() == nullptr) {
        return;
    }
    const auto choix = TDialogChoixTableauForm::Sauve(*Base(), FNomFichier, this);
    if (!choix.Valide) {
        return;
    }
    // The choice becomes the reference before ActionEnregistrer is called, because that method
    // tests it: with a folder and a name it writes directly instead of coming back here.
    FNomFichier = choix;
    ActionEnregistrer();
}

void TFrameTableau::ActionAfficherFormules()
{
    // Qt switches a checkable action before it emits triggered, so this is the new state. It
    // applies to the whole workbook, and ChargeReference gives it to the sheets it loads.
    const bool affiche = actAfficherFormules->isChecked();
    for (std::size_t i = 0; i < FClasseur.NombreFeuilles(); ++i) {
        FClasseur.FeuilleNumero(i).AfficheFormules = affiche;
    }
    FCalc->Recalcule();
}

void TFrameTableau::ActionRecalcul()
{
    FCalc->Recalcule();
}

void TFrameTableau::ActionZoneImpression()
{
    reports::Feuille* f = FCalc->FeuilleActive();
    if (f == nullptr) {
        return;
    }
    // The zone is the rectangle around the selection. With nothing selected the value passed is
    // empty, and DessineFeuille prints the used area when a sheet has no zone.
    f->SetZoneImpression(FCalc->Selection());
    // The grid does not signal this change, so the mark is set by hand.
    SetTableauModifie(true);
}

void TFrameTableau::ActionFormatPages()
{
    // The printer is created on first need, whichever of the three printing actions comes first,
    // then kept, so the page setup chosen here carries over to the preview and the print.
    if (!FImprimante) {
        FImprimante = std::make_unique<QPrinter>();
    }
    QPageSetupDialog dialogue(FImprimante.get(), this);
    dialogue.exec();
}

void TFrameTableau::ActionPreVisualisation()
{
    const reports::Feuille* f = FCalc->FeuilleActive();
    if (f == nullptr) {
        return;
    }
    if (!FImprimante) {
        FImprimante = std::make_unique<QPrinter>();
    }
    QPrintPreviewDialog apercu(FImprimante.get(), this);
    // The preview can ask for the drawing several times, for instance after a change of layout.
    // The sheet pointer need only last until exec returns, since the dialog and its connection end
    // with this method.
    connect(&apercu, &QPrintPreviewDialog::paintRequested, this,
            [f](QPrinter* imprimante) { DessineFeuille(*f, *imprimante); });
    apercu.exec();
}

void TFrameTableau::ActionImprimer()
{
    const reports::Feuille* f = FCalc->FeuilleActive();
    if (f == nullptr) {
        return;
    }
    if (!FImprimante) {
        FImprimante = std::make_unique<QPrinter>();
    }
    QPrintDialog dialogue(FImprimante.get(), this);
    if (dialogue.exec() == QDialog::Accepted) {
        DessineFeuille(*f, *FImprimante);
    }
}

// Ties the screen number to a function that builds a frame, so the shell can create the screen by
// number without knowing its class.
void RegisterFrameTableau(FabriqueCadres& fabrique)
{
    fabrique.Enregistre(TFrameTableau::kNumeroEcran,
                        [](QWidget* owner) { return std::make_unique<TFrameTableau>(owner); });
}

} // namespace ardela::ui
