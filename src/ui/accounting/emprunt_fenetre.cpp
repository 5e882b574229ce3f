/*
 * Runs the window that keeps loans and their repayment lines: a grid of loans, tabs that edit the
 * focused one, a second grid for its lines and a tab for its entries. Two states steer it,
 * etatEmprunt_ for the loan and etatLigne_ for the line. Typing moves a saved record from
 * consultation to edition through Modifie; validating reads the fields into emprunt_ or ligne_,
 * saves and reloads the grid; cancelling rereads the record from the base. Focusing a loan fills
 * the form, then loads its lines. The scroll methods act only in consultation, so the state must
 * be reset before a reload.
 */
#include "ui/accounting/emprunt_fenetre.h"

#include "accounting/charts/compte_au_plan.h"
#include "accounting/emprunts/enregistre_emprunt.h"
#include "accounting/emprunts/plan_remboursement.h"
#include "accounting/immobilisations/comptes_proposes.h"
#include "data/connection/qd_memory_table.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/setting_base.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/accounting/combo_compte.h"
#include "ui/accounting/immobilisation_cadre_ecriture.h"
#include "ui/accounting/immobilisation_champs.h"
#include "ui/accounting/ligne_en_saisie.h"
#include "ui/accounting/selecteur_compte_interne.h"
#include "ui/foundation/qt_text.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/lists/preview_report_of_code.h"
#include "ui/members/adresse.h"
#include "ui/shell/fabrique_cadres.h"
#include "ui/support/menu_aide.h"

#include <QAction>
#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ardela::ui {

using namespace champs;
using foundation::Value;

namespace {

constexpr int kTypeBaseMutualisee = 13;

// The caption of the checked button, empty when none is.
std::string Choix(const QButtonGroup* groupe)
{
    const auto* bouton = groupe->checkedButton();
    return bouton == nullptr ? std::string() : bouton->text().toStdString();
}

// Exclusivity is lifted first because an exclusive group does not let its checked button be
// unchecked, and a caption that matches none must leave every button off. With "Semestre", the
// third button of the periodicity group is checked and the other three are cleared.
void Coche(QButtonGroup* groupe, const std::string& caption)
{
    groupe->setExclusive(false);
    for (auto* bouton : groupe->buttons()) {
        bouton->setChecked(bouton->text().toStdString() == caption);
    }
    groupe->setExclusive(true);
}

// The captions double as stored values: Choix returns the checked one and LitEmprunt writes it to
// the record, so rewording a caption here stops saved loans from matching in Coche. The order
// counts too, since CreePagePret takes buttons 0 and 1 as "Variable" and "Fixe".
QButtonGroup* Radios(QWidget* page, QFormLayout* champs, const char* caption,
                     std::initializer_list<const char*> items)
{
    auto* groupe = new QButtonGroup(page);
    auto* ligne = new QHBoxLayout;
    for (const char* item : items) {
        auto* bouton = new QRadioButton(QString::fromUtf8(item), page);
        groupe->addButton(bouton);
        ligne->addWidget(bouton);
    }
    champs->addRow(QString::fromUtf8(caption), ligne);
    return groupe;
}

} // namespace

// The order of construction matters. saisieEmprunt_ comes first because the address and the
// account selectors are bound to its dataset. The actions come before CreePagePlan, which puts
// them on buttons. All the form pages and lignes_ must exist before ChargeEmprunts, whose callback
// fills every field and then loads the lines.
TGereEmprunt::TGereEmprunt(QWidget* owner, session::IBaseComptable& Base)
    : TEditeurMaitreDetail(owner, Base, "Gestion des emprunts"),
      saisieEmprunt_(std::make_unique<LigneEnSaisie>(
          data::TSQLEmprunt::StaticClass(),
          std::initializer_list<const char*>{
              "Preteur_adresse1", "Preteur_adresse2", "Preteur_adresse3", "Preteur_lieudit", "Preteur_pays",
              "Preteur_coderue", "Preteur_routage", "Preteur_codepostal", "Preteur_ville",
              "CompteInterneEmprunt", "CompteInterneRembInteret", "CompteInterneRembAssurance"}))
{
    const auto action = [this](const char* caption, void (TGereEmprunt::*handler)()) {
        return Action(caption, [this, handler] { (this->*handler)(); });
    };
    ActionNouveau = action("Nouveau", &TGereEmprunt::Nouveau);
    ActionValider = action("Valider", &TGereEmprunt::Valider);
    ActionAnnuler = action("Annuler", &TGereEmprunt::Annuler);
    ActionEffacer = action("Effacer", &TGereEmprunt::Effacer);
    ActionNouvelleLigne = action("Nouvelle", &TGereEmprunt::NouvelleLigne);
    ActionValiderLigne = action("Valider", &TGereEmprunt::ValiderLigne);
    ActionAnnulerLigne = action("Annuler", &TGereEmprunt::AnnulerLigne);
    ActionEffacerLigne = action("Effacer", &TGereEmprunt::EffacerLigne);
    ActionEffacerLignes = action("Effacer toute les lignes", &TGereEmprunt::EffacerLignes);
    ActionCalculPlan = action("Calcul plan d'amortissement", &TGereEmprunt::CalculPlan);
    ActionImprimer = action("Imprimer", &TGereEmprunt::Imprimer);
    ActionImprimer->setVisible(false);

    AjouteAide(session::TypeEcranAide::ea_Emprunt);
    Boutons(this, Disposition, {ActionNouveau, ActionValider, ActionAnnuler, ActionEffacer, ActionImprimer});
    fGrilleEmprunt = Grille(this, "Preteur_Nom,DateAnniversaire,Montant");
    fGrilleEmprunt->SetExportDirDefault(FBase.Fichiers().CheminExportDefault());
    emprunts_ = std::make_unique<ListeMaitreDetail>(
        FBase, fGrilleEmprunt, "Emprunt", "emprunt", [this] { ScrollEmprunt(); },
        Traitant([this] { ScrollEmprunt(); }));
    Disposition->addWidget(fGrilleEmprunt);
    Onglets = new QTabWidget(this);
    Disposition->addWidget(Onglets);
    PagePreteur = CreePagePreteur();
    PagePret = CreePagePret();
    PageComptable = CreePageComptable();
    PagePlan = CreePagePlan();
    PageEcritures = new QWidget(Onglets);
    new QVBoxLayout(PageEcritures);
    Onglets->addTab(PagePreteur, QStringLiteral("Prêteur"));
    Onglets->addTab(PagePret, QStringLiteral("Prêt"));
    Onglets->addTab(PageComptable, QStringLiteral("Informations comptables"));
    Onglets->addTab(PagePlan, QStringLiteral("Plan de remboursement"));
    Onglets->addTab(PageEcritures, QStringLiteral("Ecritures"));
    // Set before the signal is connected, so that ChangePage has a page to go back to from its
    // first call. Connecting after the tabs are added also matters, because adding the first tab
    // to an empty QTabWidget already emits currentChanged.
    FLasPage = PagePreteur;
    connect(Onglets, &QTabWidget::currentChanged, this, [this](int index) { ChangePage(index); });
    ChargeEmprunts(0);
    MetAJourActions();
}

TGereEmprunt::~TGereEmprunt() = default;

std::optional<std::int64_t> TGereEmprunt::Execute(session::IBaseComptable& Base, QWidget* parent)
{
    return Montre<TGereEmprunt>(Base, parent);
}

QWidget* TGereEmprunt::CreePagePreteur()
{
    auto* page = new QWidget(Onglets);
    auto* champs = new QFormLayout(page);
    // textEdited is emitted when the person types but not on setText, so filling the form is not
    // taken for a change. A longueur of 0 keeps the default limit of the field.
    const auto ligne = [&](const char* caption, int longueur) {
        auto* edit = new QLineEdit(page);
        if (longueur > 0) {
            edit->setMaxLength(longueur);
        }
        champs->addRow(QString::fromUtf8(caption), edit);
        connect(edit, &QLineEdit::textEdited, this, [this] { Modifie(false); });
        return edit;
    };
    EditPreteurNom = ligne("Nom du prêteur et objet du prêt :", 150);
    Adresse = new TAdresse(page);
    champs->addRow(Adresse);
    const auto* reference = FBase.BaseParametrageServeur();
    // The reference base may be absent; the address is then connected without lists of postal
    // codes and towns. The "Preteur_" prefix leads to the address fields named in the constructor.
    Adresse->Connect(&saisieEmprunt_->DataSet(), reference != nullptr ? reference->CodePostal() : nullptr,
                     "Preteur_", reference != nullptr ? reference->Ville() : nullptr);
    connect(Adresse, &TAdresse::Change, this, [this] { Modifie(false); });
    EditNatureGarantie = ligne("Nature de la garantie :", 150);
    EditMontantDiffere = new QLineEdit(page);
    LabelMontantDiffere = new QLabel(
        ToQString("Montant différé au " +
                  foundation::DateToStr(FBase.FinExercice(), foundation::FrenchFormatSettings()) + " :"),
        page);
    champs->addRow(LabelMontantDiffere, EditMontantDiffere);
    connect(EditMontantDiffere, &QLineEdit::textEdited, this, [this] { Modifie(false); });
    // the deferred amount concerns the bases that share their entries only
    const bool differe = FBase.TypeBaseNum() == kTypeBaseMutualisee;
    LabelMontantDiffere->setVisible(differe);
    EditMontantDiffere->setVisible(differe);
    EditDatePret = ligne("Date de réception du prêt :", 0);
    return page;
}

QWidget* TGereEmprunt::CreePagePret()
{
    auto* page = new QWidget(Onglets);
    auto* champs = new QFormLayout(page);
    const auto ligne = [&](const char* caption) {
        auto* edit = new QLineEdit(page);
        champs->addRow(QString::fromUtf8(caption), edit);
        connect(edit, &QLineEdit::textEdited, this, [this] { Modifie(false); });
        return edit;
    };
    EditMontant = ligne("Montant du prêt :");
    SpinDuree = new QDoubleSpinBox(page);
    SpinDuree->setDecimals(0);
    // From 0 to 100 years, in whole months. setValue brings a value outside the range to the
    // nearest bound, so a loan of 1300 months would be shown, and read back, as 1200.
    SpinDuree->setRange(0, 1200);
    champs->addRow(QStringLiteral("Durée (mois) :"), SpinDuree);
    // Unlike textEdited, valueChanged is also emitted when AfficheEmprunt calls setValue. The
    // affichage_ flag keeps Modifie from putting the loan in edition just because another one is
    // shown.
    connect(SpinDuree, &QDoubleSpinBox::valueChanged, this, [this] { Modifie(false); });
    EditDateAnniversaire = ligne("Date du premier remboursement :");
    GroupeTypeInteret = Radios(page, champs, "Type d'intérêt", {"Variable", "Fixe"});
    RadioVariable = static_cast<QRadioButton*>(GroupeTypeInteret->buttons().at(0));
    RadioFixe = static_cast<QRadioButton*>(GroupeTypeInteret->buttons().at(1));
    EditTaux = ligne("Taux :");
    EditTauxMax = ligne("Taux maximum :");
    EditTauxMin = ligne("Taux minimum :");
    GroupePeriodicite =
        Radios(page, champs, "Périodicité du remboursement :", {"Mois", "Trimestre", "Semestre", "Année"});
    GroupeAssurance = Radios(page, champs, "Assurance :", {"Fixe", "% Annuel"});
    EditAssuranceFixe = ligne("Montant de l'assurance :");
    EditPourcentageAssurance = ligne("Pourcentage annuel de l'assurance :");
    // buttonClicked is emitted for a click and not for setChecked, so Coche never gets here and
    // AfficheEmprunt has to call AppliqueTypeInteret itself.
    for (auto* groupe : {GroupeTypeInteret, GroupePeriodicite, GroupeAssurance}) {
        connect(groupe, &QButtonGroup::buttonClicked, this, [this] {
            Modifie(false);
            AppliqueTypeInteret();
        });
    }
    return page;
}

QWidget* TGereEmprunt::CreePageComptable()
{
    auto* page = new QWidget(Onglets);
    auto* champs = new QFormLayout(page);
    const auto ligne = [&](const char* caption) {
        auto* edit = new QLineEdit(page);
        edit->setMaxLength(20);
        champs->addRow(QString::fromUtf8(caption), edit);
        connect(edit, &QLineEdit::textEdited, this, [this] { Modifie(false); });
        return edit;
    };
    // each selector filters its own copy of the links
    const auto liens = FBase.TableLienOfficielInterne();
    // Ties an official account field to the combo of its internal accounts. LitEmprunt does not
    // read the combo: the internal account comes back through saisieEmprunt_, so champ must be one
    // of the fields listed in the constructor. The lambda keeps a raw pointer because ownership is
    // moved out to a member, which leaves the address of the selector unchanged.
    const auto selecteur = [&](QLineEdit* officiel, const char* caption, const char* champ) {
        auto copie = std::make_shared<data::TQDMemoryTable>();
        copie->LoadFromDataSet(*liens);
        auto* label = new QLabel(QString::fromUtf8(caption), page);
        auto gere = std::make_unique<SelecteurCompteInterne>(FBase, std::move(copie),
                                                             saisieEmprunt_->DataSet(), champ, label, page);
        champs->addRow(label, gere->Combo());
        connect(gere->Combo(), &QComboBox::activated, this, [this] { Modifie(false); });
        // the internal account follows the official one chosen while the loan is edited
        connect(officiel, &QLineEdit::editingFinished, this, [this, officiel, selection = gere.get()] {
            if (etatEmprunt_ != Etat::Consultation) {
                Traite([&] { selection->CompteOfficielQuitte(Texte(officiel)); });
            }
        });
        return gere;
    };
    EditCompteEmprunt = ligne("Compte de l'emprunt (Classe 16)");
    GereCompteInterneemprunt =
        selecteur(EditCompteEmprunt, "Compte interne de l'emprunt :", "CompteInterneEmprunt");
    EditCompteRembInteret = ligne("Compte des intérêts :");
    GereCompteInternerembinteret =
        selecteur(EditCompteRembInteret, "Compte interne des intérêts :", "CompteInterneRembInteret");
    EditCompteRembAssurance = ligne("Compte de l'assurance :");
    GereCompteInternerembassurance =
        selecteur(EditCompteRembAssurance, "Compte interne de l'assurance :", "CompteInterneRembAssurance");
    EditAnalytique1 = ligne("Code analytique 1 :");
    EditAnalytique2 = ligne("Code analytique 2 :");
    EditAnalytique3 = ligne("Code analytique 3 :");
    ProposeComptes(EditCompteEmprunt, accounting::ComptesEmprunt(FBase, "CompteCapital"));
    ProposeComptes(EditCompteRembInteret, accounting::ComptesEmprunt(FBase, "CompteInteret"));
    ProposeComptes(EditCompteRembAssurance, accounting::ComptesEmprunt(FBase, "CompteAssurance"));
    return page;
}

QWidget* TGereEmprunt::CreePagePlan()
{
    auto* page = new QWidget(Onglets);
    auto* disposition = new QVBoxLayout(page);
    Boutons(page, disposition,
            {ActionNouvelleLigne, ActionValiderLigne, ActionAnnulerLigne, ActionEffacerLigne,
             ActionEffacerLignes, ActionCalculPlan});
    fGrilleLigneEmprunt =
        Grille(page, "DateOperation,MontantCapital,MontantInteret,MontantAssurance,capitalrestant");
    fGrilleLigneEmprunt->SetExportDirDefault(FBase.Fichiers().CheminExportDefault());
    lignes_ = std::make_unique<ListeMaitreDetail>(
        FBase, fGrilleLigneEmprunt, "LigneEmprunt", "ligneemprunt", [this] { ScrollLigne(); },
        Traitant([this] { ScrollLigne(); }));
    disposition->addWidget(fGrilleLigneEmprunt);
    auto* champs = new QFormLayout;
    disposition->addLayout(champs);
    const auto ligne = [&](const char* caption) {
        auto* edit = new QLineEdit(page);
        champs->addRow(QString::fromUtf8(caption), edit);
        // The true argument sends the change to the state of the line, so typing here does not put
        // the loan itself in edition.
        connect(edit, &QLineEdit::textEdited, this, [this] { Modifie(true); });
        return edit;
    };
    EditDateLigne = ligne("Date :");
    EditCapital = ligne("Capital :");
    EditInteret = ligne("Intérêt :");
    EditAssurance = ligne("Assurance :");
    return page;
}

// Reloading does more than refresh the grid: Charge ends with ScrollEmprunt, which rereads the
// focused loan, fills the form and loads its lines. Callers pass 0 when they have no loan to
// return to, and the first row is focused when no loan has that number.
void TGereEmprunt::ChargeEmprunts(std::int32_t Numero)
{
    emprunts_->Charge("SELECT * FROM Emprunt ORDER BY Numero", {}, Numero);
}

// The lines are those of emprunt_, not of whatever row the grid has focused, so emprunt_ must be
// replaced before this is called, as ScrollEmprunt and Nouveau do. The argument is the number of
// the line to focus, not that of the loan.
void TGereEmprunt::ChargeLignes(std::int32_t Numero)
{
    lignes_->Charge("SELECT * FROM LigneEmprunt WHERE NEmprunt=:n ORDER BY DateOperation",
                    {Value(emprunt_.Numero)}, Numero);
}

void TGereEmprunt::ScrollEmprunt()
{
    // Moving through the grid during an edition or an insertion must not overwrite what has been
    // typed, so the form stays on the loan being entered.
    if (etatEmprunt_ != Etat::Consultation) {
        return;
    }
    // Relit leaves the record alone when no row is focused. Without this reset, an empty list
    // would go on showing the last loan, and its ID would keep the actions enabled.
    emprunt_ = data::TSQLEmprunt();
    emprunts_->Relit(emprunt_);
    AfficheEmprunt();
    ChargeLignes(0);
    // The entries frame was opened for the former loan. Leaving the tab makes ChangePage close it,
    // and coming back opens one for the loan now focused.
    if (Onglets->currentWidget() == PageEcritures) {
        Onglets->setCurrentWidget(PagePreteur);
    }
}

void TGereEmprunt::ScrollLigne()
{
    if (etatLigne_ != Etat::Consultation) {
        return;
    }
    ligne_ = data::TSQLLigneEmprunt();
    lignes_->Relit(ligne_);
    AfficheLigne();
}

void TGereEmprunt::AfficheEmprunt()
{
    // Raised while the widgets are filled, so that Modifie ignores the signals this sets off; it
    // must be lowered on the way out, or later typing would no longer be noticed.
    affichage_ = true;
    const auto& e = emprunt_;
    EditPreteurNom->setText(ToQString(e.Preteur_nom));
    // The address and the internal accounts reach their widgets through this dataset. It is loaded
    // before Adresse is refreshed and the selectors are positioned, otherwise they would work from
    // the former loan.
    saisieEmprunt_->Charge(e, etatEmprunt_ != Etat::Consultation);
    Adresse->Refresh();
    EditNatureGarantie->setText(ToQString(e.NatureGarantie));
    EditMontantDiffere->setText(TexteMontant(e.MontantDiffere));
    EditDatePret->setText(TexteDate(e.DatePret));
    EditMontant->setText(TexteMontant(e.Montant));
    SpinDuree->setValue(e.Duree);
    EditDateAnniversaire->setText(TexteDate(e.DateAnniversaire));
    Coche(GroupeTypeInteret, e.TypeInteret);
    EditTaux->setText(TexteTaux(e.Taux));
    EditTauxMax->setText(TexteTaux(e.Taux_max));
    EditTauxMin->setText(TexteTaux(e.Taux_min));
    Coche(GroupePeriodicite, e.Periodicite);
    // The record holds "Pourcentage" where the button says "% Annuel"; LitEmprunt makes the
    // reverse change. The other value, "Fixe", is the same on both sides.
    Coche(GroupeAssurance, e.TypeAssurance == "Pourcentage" ? "% Annuel" : e.TypeAssurance);
    EditAssuranceFixe->setText(TexteMontant(e.MontantAssuranceFixe));
    EditPourcentageAssurance->setText(TexteMontant(e.PourcentageAssurance));
    EditCompteEmprunt->setText(ToQString(e.CompteEmprunt));
    EditCompteRembInteret->setText(ToQString(e.CompteRembInteret));
    EditCompteRembAssurance->setText(ToQString(e.CompteRembAssurance));
    GereCompteInterneemprunt->Positionne(e.CompteEmprunt);
    GereCompteInternerembinteret->Positionne(e.CompteRembInteret);
    // the insurance's internal accounts are those of the official insurance account
    GereCompteInternerembassurance->Positionne(e.CompteRembAssurance);
    EditAnalytique1->setText(ToQString(e.CodeAnalytique1));
    EditAnalytique2->setText(ToQString(e.CodeAnalytique2));
    EditAnalytique3->setText(ToQString(e.CodeAnalytique3));
    AppliqueTypeInteret();
    affichage_ = false;
}

void TGereEmprunt::AfficheLigne()
{
    affichage_ = true;
    EditDateLigne->setText(TexteDate(ligne_.DateOperation));
    EditCapital->setText(TexteMontant(ligne_.MontantCapital));
    EditInteret->setText(TexteMontant(ligne_.MontantInteret));
    EditAssurance->setText(TexteMontant(ligne_.MontantAssurance));
    affichage_ = false;
}

// When neither button is checked, the loan is treated as not variable: the single rate is open and
// the two bounds are closed. Disabled fields keep their text and are still read by LitEmprunt.
void TGereEmprunt::AppliqueTypeInteret()
{
    const bool variable = RadioVariable->isChecked();
    EditTaux->setEnabled(!variable);
    EditTauxMax->setEnabled(variable);
    EditTauxMin->setEnabled(variable);
}

// Each field is read only if the one before it was, so tauxMin has a value only when all nine
// reads succeeded. If the amount cannot be read, montant is empty, the six reads after it are
// skipped and false is returned. emprunt_ is written only after that test, so a failed read never
// leaves it half filled.
bool TGereEmprunt::LitEmprunt()
{
    auto& e = emprunt_;
    const auto pret = LitDate(EditDatePret);
    const auto anniversaire = pret ? LitDate(EditDateAnniversaire) : std::nullopt;
    const auto montant = anniversaire ? LitMontant(EditMontant) : std::nullopt;
    const auto differe = montant ? LitMontant(EditMontantDiffere) : std::nullopt;
    const auto fixe = differe ? LitMontant(EditAssuranceFixe) : std::nullopt;
    const auto pourcentage = fixe ? LitMontant(EditPourcentageAssurance) : std::nullopt;
    const auto taux = pourcentage ? LitTaux(EditTaux) : std::nullopt;
    const auto tauxMax = taux ? LitTaux(EditTauxMax) : std::nullopt;
    const auto tauxMin = tauxMax ? LitTaux(EditTauxMin) : std::nullopt;
    if (!tauxMin) {
        return false;
    }
    e.DatePret = *pret;
    e.DateAnniversaire = *anniversaire;
    e.Montant = *montant;
    e.MontantDiffere = *differe;
    e.MontantAssuranceFixe = *fixe;
    e.PourcentageAssurance = *pourcentage;
    e.Taux = *taux;
    e.Taux_max = *tauxMax;
    e.Taux_min = *tauxMin;
    e.Preteur_nom = Texte(EditPreteurNom);
    // Brings back the address and the three internal accounts, which have no line of their own
    // here because they are entered through the dataset and not through plain fields.
    saisieEmprunt_->Lit(e);
    e.NatureGarantie = Texte(EditNatureGarantie);
    e.Duree = SpinDuree->value();
    e.TypeInteret = Choix(GroupeTypeInteret);
    e.Periodicite = Choix(GroupePeriodicite);
    const std::string assurance = Choix(GroupeAssurance);
    e.TypeAssurance = assurance == "% Annuel" ? "Pourcentage" : assurance;
    e.CompteEmprunt = Texte(EditCompteEmprunt);
    e.CompteRembInteret = Texte(EditCompteRembInteret);
    e.CompteRembAssurance = Texte(EditCompteRembAssurance);
    e.CodeAnalytique1 = Texte(EditAnalytique1);
    e.CodeAnalytique2 = Texte(EditAnalytique2);
    e.CodeAnalytique3 = Texte(EditAnalytique3);
    return true;
}

// Follows the same chain as LitEmprunt: ligne_ changes only once the date and the three amounts
// have all been read, and on false ValiderLigne leaves the line in its current state.
bool TGereEmprunt::LitLigne()
{
    const auto date = LitDate(EditDateLigne);
    const auto capital = date ? LitMontant(EditCapital) : std::nullopt;
    const auto interet = capital ? LitMontant(EditInteret) : std::nullopt;
    const auto assurance = interet ? LitMontant(EditAssurance) : std::nullopt;
    if (!assurance) {
        return false;
    }
    ligne_.DateOperation = *date;
    ligne_.MontantCapital = *capital;
    ligne_.MontantInteret = *interet;
    ligne_.MontantAssurance = *assurance;
    return true;
}

// Turns a keystroke into a state. Only consultation becomes edition: an insertion stays one, so
// that Effacer can still tell a loan that was never saved. An ID of 0 means there is no saved
// record to edit, and the state is then left as it is.
void TGereEmprunt::Modifie(bool ligne)
{
    if (affichage_) {
        return;
    }
    if (ligne) {
        // a line that carries an entry is no longer changed
        if (etatLigne_ == Etat::Consultation && !ligne_.NumeroSaisie.empty()) {
            // Showing ligne_ again puts the former text back over what was just typed, and the
            // line stays in consultation.
            AfficheLigne();
            return;
        }
        if (etatLigne_ == Etat::Consultation && ligne_.ID != 0) {
            etatLigne_ = Etat::Edition;
        }
    } else {
        if (etatEmprunt_ == Etat::Consultation && emprunt_.ID != 0) {
            etatEmprunt_ = Etat::Edition;
        }
        // Reached for an insertion as well as an edition, so the dataset behind the address and
        // the internal accounts is put in edit in both cases.
        if (etatEmprunt_ != Etat::Consultation) {
            saisieEmprunt_->Edite();
        }
    }
    MetAJourActions();
}

void TGereEmprunt::Nouveau()
{
    emprunt_ = data::TSQLEmprunt();
    // Set before AfficheEmprunt, which passes the state on when it loads the dataset. The change
    // of tab further down goes through ChangePage, which validates an insertion only for the plan
    // and entries pages, so going to the lender's page saves nothing.
    etatEmprunt_ = Etat::Insertion;
    AfficheEmprunt();
    ChargeLignes(0);
    Onglets->setCurrentWidget(PagePreteur);
    EditPreteurNom->setFocus();
}

// Each refusal returns before the save and leaves etatEmprunt_ as it was, so the input stays on
// screen to be corrected. ChangePage relies on this: it learns whether the validation succeeded by
// looking at the state afterwards.
void TGereEmprunt::Valider()
{
    if (!LitEmprunt()) {
        return;
    }
    if (const auto manque = accounting::ValeurManquanteEmprunt(emprunt_)) {
        Message(*manque);
        return;
    }
    if (const auto refus = accounting::RefusComptesHorsPlan(
            FBase, {{"Compte de l'emprunt", emprunt_.CompteEmprunt},
                    {"Compte des intérêts", emprunt_.CompteRembInteret},
                    {"Compte de l'assurance", emprunt_.CompteRembAssurance}})) {
        Message(*refus);
        return;
    }
    accounting::EnregistreEmprunt(FBase.RestClient(), emprunt_);
    // Must come after the save, so that a failure keeps the input open, and before the reload,
    // because ScrollEmprunt returns at once in any other state and the form would not be reread.
    etatEmprunt_ = Etat::Consultation;
    ChargeEmprunts(emprunt_.Numero);
}

// Nothing is restored field by field: once back in consultation, ScrollEmprunt rereads the focused
// loan from the base over the typed values. After an insertion, this brings back the loan still
// focused in the grid.
void TGereEmprunt::Annuler()
{
    etatEmprunt_ = Etat::Consultation;
    ScrollEmprunt();
}

// A loan being inserted has nothing in the base, so erasing it amounts to cancelling. One being
// edited is refused until it is validated or cancelled. With an ID of 0 the question is not even
// asked, since that test comes first.
void TGereEmprunt::Effacer()
{
    if (etatEmprunt_ == Etat::Insertion) {
        Annuler();
        return;
    }
    if (etatEmprunt_ != Etat::Consultation) {
        Erreur("Vous ne pouvez pas effacer cet emprunt.");
        return;
    }
    if (emprunt_.ID == 0 || !Confirme("Confirmer la suppression ?")) {
        return;
    }
    accounting::EffaceEmprunt(FBase.RestClient(), emprunt_);
    ChargeEmprunts(0);
}

// The focused line is given as the starting point of the proposal, or a null pointer when the loan
// has no line yet. Nothing is saved here: the proposal stays in ligne_ until ValiderLigne, and
// AnnulerLigne drops it by rereading the focused row.
void TGereEmprunt::NouvelleLigne()
{
    if (emprunt_.ID == 0) {
        return;
    }
    const bool premiere = fGrilleLigneEmprunt->RecordCount() == 0;
    ligne_ = accounting::ProposeNouvelleLigne(emprunt_, premiere ? nullptr : &ligne_);
    etatLigne_ = Etat::Insertion;
    AfficheLigne();
}

void TGereEmprunt::ValiderLigne()
{
    if (!LitLigne()) {
        return;
    }
    accounting::EnregistreLigneEmprunt(FBase.RestClient(), emprunt_, ligne_);
    etatLigne_ = Etat::Consultation;
    // The grid is ordered by date, so a line whose date was changed can come back at another
    // place; it is found again by its number and not by its row.
    ChargeLignes(ligne_.Numero);
}

void TGereEmprunt::AnnulerLigne()
{
    etatLigne_ = Etat::Consultation;
    ScrollLigne();
}

void TGereEmprunt::EffacerLigne()
{
    if (etatLigne_ == Etat::Insertion) {
        AnnulerLigne();
        return;
    }
    // Tested before the confirmation, so that the person is not asked to confirm a deletion that
    // will be refused.
    if (!accounting::PeutEffacerLigne(ligne_, false)) {
        Erreur("Vous ne pouvez pas effacer cette ligne.");
        return;
    }
    if (ligne_.ID == 0 || !Confirme("Confirmer la suppression ?")) {
        return;
    }
    FBase.RestClient().Delete(data::TSQLLigneEmprunt::StaticClass(), ligne_.ID);
    ChargeLignes(0);
}

void TGereEmprunt::EffacerLignes()
{
    if (etatEmprunt_ != Etat::Consultation) {
        Erreur("Vous ne pouvez pas effacer les lignes.");
        return;
    }
    if (emprunt_.ID == 0 || !Confirme("Confirmer la suppression de toutes les lignes ?")) {
        return;
    }
    accounting::EffaceLignesEmprunt(FBase.RestClient(), emprunt_.Numero);
    ChargeLignes(0);
}

// Applies the same condition as the one that enables the action, and returns without a message
// when it is not met. The computed lines are saved at once and the grid is reloaded from the base,
// so no pending state is left that Annuler could undo.
void TGereEmprunt::CalculPlan()
{
    if (!accounting::PeutCalculerPlan(emprunt_,
                                      static_cast<std::size_t>(fGrilleLigneEmprunt->RecordCount()))) {
        return;
    }
    auto lignes = accounting::CalculPlanAmortissement(emprunt_);
    accounting::EnregistreLignesEmprunt(FBase.RestClient(), lignes);
    ChargeLignes(0);
    Message("Merci de vérifier le plan calculé, qui peut se différencier de celui de votre prêteur");
}

void TGereEmprunt::ChangePage(int index)
{
    QWidget* page = Onglets->widget(index);
    FermeCadreEcriture();
    const auto revient = [this] {
        // The tab has already changed when ChangePage is called, so a refusal can only go back.
        // Without the blocker, going back would call ChangePage again and repeat the message.
        const QSignalBlocker bloque(Onglets);
        Onglets->setCurrentWidget(FLasPage);
    };
    if (etatEmprunt_ == Etat::Edition) {
        Message("Merci de valider les modifications avant de continuer");
        revient();
        return;
    }
    // Lines and entries are attached to a loan by its number, so a loan being inserted is
    // validated before either page is used. Traite returns nothing about the outcome; a state
    // still in insertion afterwards means that the loan was refused or the save failed.
    if ((page == PagePlan || page == PageEcritures) && etatEmprunt_ == Etat::Insertion) {
        Traite([this] { Valider(); });
        if (etatEmprunt_ != Etat::Consultation) {
            revient();
            return;
        }
    }
    if (page == PageEcritures && emprunt_.ID != 0) {
        OuvreCadreEcriture(page, emprunt_.Numero, accounting::TTypeCadreEcriture::CadreEmprunt);
    }
    FLasPage = page;
}

bool TGereEmprunt::SelectionneEmprunt(std::int32_t Numero)
{
    return emprunts_->Selectionne(Numero);
}

bool TGereEmprunt::SelectionneLigne(std::int32_t Numero)
{
    return lignes_->Selectionne(Numero);
}

// The report code comes from the reference base and is empty without one; the preview is tried all
// the same. A false answer is turned into an exception, so that the failure is shown by RunHandler
// like that of any other action.
void TGereEmprunt::Imprimer()
{
    auto* reference = FBase.BaseParametrageServeur();
    const std::string code = reference != nullptr ? reference->GetEtatDefaut(static_cast<std::int32_t>(
                                                        foundation::TEtatDefaut::C_DEFAUT_ETAT_EMPRUNT))
                                                  : std::string();
    if (!PreviewReportOfCode(FBase.Etats(), code, {}, {})) {
        throw EReportNotFound();
    }
}

// Derives every action from the two states, the user's right and the presence of records. With the
// right, a consulted loan and three lines, "Nouvelle" and both line deletions are enabled. Once a
// new line is proposed, only validating, cancelling and erasing that line remain among them, and
// erasing then amounts to cancelling.
void TGereEmprunt::MetAJourActions()
{
    const bool droit = FBase.ContexteUtilisateur().EditerCompta();
    const bool consulte = etatEmprunt_ == Etat::Consultation;
    const bool ligneConsultee = etatLigne_ == Etat::Consultation;
    const bool aUnEmprunt = emprunt_.ID != 0;
    const bool aUneLigne = fGrilleLigneEmprunt->RecordCount() > 0;
    ActionNouveau->setEnabled(droit && consulte);
    ActionValider->setEnabled(droit && !consulte);
    ActionAnnuler->setEnabled(droit && !consulte);
    ActionEffacer->setEnabled(droit && ((consulte && aUnEmprunt) || etatEmprunt_ == Etat::Insertion));
    ActionNouvelleLigne->setEnabled(droit && consulte && ligneConsultee && aUnEmprunt);
    ActionValiderLigne->setEnabled(droit && !ligneConsultee);
    ActionAnnulerLigne->setEnabled(droit && !ligneConsultee);
    ActionEffacerLigne->setEnabled(droit && consulte && ((ligneConsultee && aUneLigne) || !ligneConsultee));
    ActionEffacerLignes->setEnabled(droit && consulte && ligneConsultee && aUneLigne);
    ActionCalculPlan->setEnabled(
        aUnEmprunt &&
        accounting::PeutCalculerPlan(emprunt_, static_cast<std::size_t>(fGrilleLigneEmprunt->RecordCount())));
    // With no loan shown and none being inserted, the pages are closed, since Modifie would leave
    // the state in consultation and whatever was typed could not be validated.
    for (QWidget* p : {PagePreteur, PagePret, PageComptable, PagePlan, PageEcritures}) {
        p->setEnabled(aUnEmprunt || etatEmprunt_ == Etat::Insertion);
    }
}

// Nothing is built at registration; each call of the lambda makes a new window. The name is the
// key under which the factory knows the utility, and the number of the multi-line entry to show,
// if one was asked for, goes back to the caller.
void RegisterGereEmprunt(FabriqueCadres& fabrique)
{
    fabrique.EnregistreUtilitaire(
        "ActionUtilitaireEmprunt",
        [](session::IBaseComptable& Base, QWidget* parent) { return TGereEmprunt::Execute(Base, parent); });
}

} // namespace ardela::ui
