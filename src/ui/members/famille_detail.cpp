/*
 * Shows and edits one family at a time, with its persons in a second grid. The constructor only
 * sets up actions; Connect creates the controller for a base, then the tab pages bound to its
 * table, then the grids. After that, RafraichitDetail brings up to date what the bound editors do
 * not cover: the company box, the persons' caption, the address and the donation total. Donation
 * figures and the donation tree are worked out on demand from the base and the controller's view
 * of the persons. The controller is the state that all of this shares, so nothing that reads it
 * may run before Connect.
 */
#include "ui/members/famille_detail.h"

#include "exchange/mailing/gere_mailing.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/trim.h"
#include "members/dons/totaux_dons.h"
#include "session/base/moteur_comptable.h"
#include "session/config/info_config.h"
#include "session/reference/setting_base.h"
#include "session/rights/base_droits.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/members/adresse.h"
#include "ui/shell/fabrique_cadres.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace ardela::ui {

using foundation::Value;

// The controller does not exist yet at this point, so the code here may only prepare slots that
// will use it later.
TFamilleDetail::TFamilleDetail(QWidget* owner) : TCadreFicheMembre(owner, members::TSujetRGPD::Famille)
{
    setObjectName(QStringLiteral("FamilleDetail"));
    ActionNouveau->setToolTip(QStringLiteral("Ajouter une famille"));
    ActionArchiver->setToolTip(QStringLiteral("Archivage de la famille sélectionnée"));
    ActionCopierFichePressePapierComplet = new QAction(
        QStringLiteral("Copier les éléments principaux dans le presse papier (avec personnes)"), this);
    ActionCopierFichePressePapierComplet->setShortcut(QKeySequence(QStringLiteral("Ctrl+F2")));
    // The shortcut answers only while the focus is in this screen or one of its children, which
    // keeps it from firing elsewhere in the same window. It also needs the addAction below, since
    // a shortcut is inactive until its action belongs to a widget.
    ActionCopierFichePressePapierComplet->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(ActionCopierFichePressePapierComplet);
    // Both copy actions share this body; the flag tells the controller whether to include the
    // persons. The slots hold their own copy of the lambda because this local one is gone when the
    // constructor returns, and controleur_ is read only when the action is triggered.
    const auto copie = [this](bool complet) {
        Action("TFamilleDetail.ActionCopierFichePressePapierExecute", [this, complet] {
            CopieLignes(controleur_->Copie(complet),
                        "Les informations sont maintenant disponibles dans d'autres "
                        "logiciels en collant le presse-papier (CTRL+V)");
        });
    };
    connect(ActionCopierFichePressePapier, &QAction::triggered, this, [copie] { copie(false); });
    connect(ActionCopierFichePressePapierComplet, &QAction::triggered, this, [copie] { copie(true); });
}

TFamilleDetail::~TFamilleDetail()
{
    // The persons' grid was connected to a view held by the controller, so it goes before anything
    // is unlinked. Deleting it here also takes it out of its Qt parent, which therefore does not
    // delete it a second time.
    FCadreGrillePersonne.reset();
    Delie();
}

// Base must not be null, as it is dereferenced without a test. The order counts: the base class
// comes first because the pages call Base(), the controller next because the editors bind to its
// table, then the pages because they create Adresse and GBPersonne, which the code further down
// uses.
void TFamilleDetail::Connect(session::IBaseComptable* Base,
                             const foundation::TArrayVarRec& InfoComplementaire)
{
    // A screen that is already connected is disconnected before anything is built for the new
    // base.
    if (Connecter()) {
        DeConnect(false);
    }
    TFrameCadreDetail::Connect(Base, InfoComplementaire);
    controleur_ = std::make_unique<members::ControleurFamille>(*Base);
    SetControleur(*controleur_);
    PageGauche->setObjectName(QStringLiteral("PCFamille"));
    PageDroite->setObjectName(QStringLiteral("InfoComplementaireFamille"));
    PageGauche->addTab(CreePageInformations(), QStringLiteral("Informations"));
    auto* pageMemo = new QWidget(PageGauche);
    auto* memo = new QVBoxLayout(pageMemo);
    Memo = Editeur<DBMemo>("Memo", "Memo", pageMemo);
    memo->addWidget(Memo);
    PageGauche->addTab(pageMemo, QStringLiteral("Memo"));
    PageGauche->addTab(CreePageEntreprise(), QStringLiteral("Entreprise"));
    CreePageRecus();
    PageDroite->addTab(CreePageMembres(), QStringLiteral("Membres"));
    auto* confidentielle = new QWidget(PageDroite);
    auto* disposition = new QVBoxLayout(confidentielle);
    MemoPerso = Editeur<DBMemo>("DBMemo1", "MemoPerso", confidentielle);
    disposition->addWidget(MemoPerso);
    PageDroite->addTab(confidentielle, QStringLiteral("Informations confidentielles"));
    // The tab is hidden by its position, not by its widget. Adding or moving a tab ahead of the
    // confidential page would make this right govern another page, so the index must change with
    // the order of the addTab calls.
    PageDroite->setTabVisible(1, Base->Autorisations().Droits().DroitsFichier.Contains(
                                     data::TDroitFichier::dfLectureConfidentielle));
    PageDroite->addTab(CreePageAudit("famille%", "Famille"), QStringLiteral("Audit"));

    // The server reference base is optional; without it the address block is connected with null
    // in place of the postcode and town tables.
    const auto* reference = Base->BaseParametrageServeur();
    Adresse->Connect(&controleur_->Table(), reference != nullptr ? reference->CodePostal() : nullptr, "",
                     reference != nullptr ? reference->Ville() : nullptr);
    Installe(TGrilleConfiguration::gcFamille, "Famille", "CadreFamille");
    // the e-mail program opened on the family's address
    FCadreGrille->OnSendMail = [](TCadreGrilleQuantumGrid& grille) {
        // Nothing is opened when no row is selected. A missing title or address becomes an empty
        // text, and surrounding blanks are trimmed.
        if (grille.SelectedCount() >= 1) {
            exchange::TGereMailing::SendMailSystem(
                foundation::Trim(grille.FieldValue("Intitule").ToTextOr("")), {},
                foundation::Trim(grille.FieldValue("email").ToTextOr("")));
        }
    };

    // The frame is held by a unique_ptr and also becomes a child of GBPersonne through the layout,
    // so whichever code removes it must do so through the pointer.
    FCadreGrillePersonne = std::make_unique<TCadreGrille_ArDeLaFC>(Base, GBPersonne);
    FCadreGrillePersonne->SetConfiguration(TGrilleConfiguration::gcPersonne);
    FCadreGrillePersonne->SetExportDirDefault(Base->Fichiers().CheminExportDefault());
    FCadreGrillePersonne->SetChampsInitiaux("Nom,Prenom,Lienfamille");
    FCadreGrillePersonne->SetArchiveChamp("Archive");
    FCadreGrillePersonne->Connect("Personne", &controleur_->VuePersonne(), "Personne2", false);
    // The persons' grid starts with the same archive display as the families' grid, and the
    // handler set below keeps them in step afterwards. The handler dereferences the persons' grid,
    // so it is set only once that grid exists.
    FCadreGrillePersonne->SetShowArchive(FCadreGrille->ShowArchive());
    GBPersonne->layout()->addWidget(FCadreGrillePersonne.get());
    FCadreGrille->OnShowArchiveChange = [this](TCadreGrilleQuantumGrid&) {
        FCadreGrillePersonne->SetShowArchive(FCadreGrille->ShowArchive());
    };
    connect(FCadreGrillePersonne->DBView(), &QAbstractItemView::doubleClicked, this, [this] {
        const auto& vue = controleur_->VuePersonne();
        // An empty view or a missing ID gives 0, which stands for no person, and then no message
        // is sent.
        const std::int64_t numero = vue.IsEmpty() ? 0 : vue.FieldValue("ID").ToInt64Or(0);
        if (numero != 0) {
            // The event is posted, not sent, so the window handles it after this double click has
            // been dealt with. Qt takes ownership of the event and deletes it.
            QCoreApplication::postEvent(window(), new MessageEcran(kMsgVoirPersonne, numero, 0));
        }
    });
    show();
    // Comes last because RafraichitDetail uses widgets from several pages without testing them for
    // null.
    Rafraichit();
}

QWidget* TFamilleDetail::CreePageInformations()
{
    auto* page = new QWidget(PageGauche);
    auto* grille = new QGridLayout(page);
    grille->setContentsMargins(6, 6, 6, 6);
    // Current row of the grid, moved on after each block: number 0, title 1, sort name 2, address
    // 3, contacts 4.
    int ligne = 0;
    // The number is bound by hand and stays read-only, unlike the other fields of this page, which
    // go through Editeur or Verrouillable.
    Num = new DBLineEdit(page);
    Num->setObjectName(QStringLiteral("Num"));
    Num->SetDataSource(&controleur_->Table());
    Num->SetDataField("Numero");
    Num->setReadOnly(true);
    grille->addWidget(EtiquetteFiche(QStringLiteral("Numero :"), page), ligne, 0);
    grille->addWidget(Num, ligne, 1);
    MembreAC = Editeur<DBCheckBox>("MembreAC", "Asupprimer", page);
    MembreAC->setText(QStringLiteral("A supprimer  (départ, décés, autre ..)"));
    // This class only raises the flag on the controller and does not lower it again.
    connect(MembreAC, &DBCheckBox::Coche, this, [this] { controleur_->FCocheASupprimer = true; });
    grille->addWidget(MembreAC, ligne, 2, 1, 2);
    ++ligne;
    Intitule = Editeur<DBLineEdit>("Intitule", "Intitule", page);
    grille->addWidget(EtiquetteFiche(QStringLiteral("Inititulé :"), page), ligne, 0);
    grille->addWidget(Intitule, ligne, 1, 1, 3);
    ++ligne;
    ClasserSous = Editeur<DBLineEdit>("ClasserSous", "ClasserSous", page);
    ClasserSous->setValidator(new TMajuscules(ClasserSous));
    grille->addWidget(EtiquetteFiche(QStringLiteral("Classer sous :"), page), ligne, 0);
    grille->addWidget(ClasserSous, ligne, 1, 1, 3);
    ++ligne;
    Adresse = new TAdresse(page);
    Adresse->setObjectName(QStringLiteral("Adresse"));
    Verrouillable(Adresse->Champs());
    grille->addWidget(Adresse, ligne, 0, 1, 4);
    ++ligne;
    auto* contacts = new QGroupBox(QStringLiteral("Contacts"), page);
    auto* f = new QFormLayout(contacts);
    TelPersonnel = Editeur<DBLineEdit>("TelPersonnel", "TelPerso", contacts);
    FaxPersonnel = Editeur<DBLineEdit>("FaxPersonnel", "FaxPerso", contacts);
    Portable = Editeur<DBLineEdit>("Portable", "Portable", contacts);
    Email = Editeur<DBLineEdit>("Email", "Email", contacts);
    f->addRow(QStringLiteral("Téléphone :"), TelPersonnel);
    f->addRow(QStringLiteral("Fax :"), FaxPersonnel);
    f->addRow(QStringLiteral("Portable :"), Portable);
    f->addRow(QStringLiteral("Email :"), Email);
    grille->addWidget(contacts, ligne, 0, 1, 4);
    // The contacts sit in row 4, so row 5, which is empty, takes the spare height and the fields
    // stay packed at the top.
    grille->setRowStretch(ligne + 1, 1);
    grille->setColumnStretch(1, 1);
    return page;
}

QWidget* TFamilleDetail::CreePageEntreprise()
{
    auto* page = new QWidget(PageGauche);
    auto* disposition = new QVBoxLayout(page);
    ContactEntreprise = new QGroupBox(QStringLiteral("Le contact est une entreprise / association"), page);
    ContactEntreprise->setObjectName(QStringLiteral("ContactEntreprise"));
    ContactEntreprise->setCheckable(true);
    Verrouillable(ContactEntreprise);
    auto* f = new QFormLayout(ContactEntreprise);
    Siren1 = Editeur<DBLineEdit>("Siren1", "SIREN", ContactEntreprise);
    f->addRow(QStringLiteral("Numero SIREN"), Siren1);
    CompteTiers = Editeur<DBLineEdit>("DBEdit1", "CompteTiers", ContactEntreprise);
    f->addRow(QStringLiteral("Compte de tiers"), CompteTiers);
    disposition->addWidget(ContactEntreprise);
    // the box is the column; unchecking it clears the SIREN
    connect(ContactEntreprise, &QGroupBox::clicked, this, [this](bool coche) {
        Action("TFamilleDetail.ContactEntrepriseClick", [this, coche] {
            auto& table = controleur_->Table();
            table.SetFieldValue("IsEntreprise", Value(coche));
            if (!coche) {
                table.SetFieldValue("SIREN", Value(std::string()));
            }
        });
    });
    auto* g = new QFormLayout;
    SousDossierCompta = Editeur<DBLineEdit>("DBEdit2", "sousdossiercompta", page);
    auto* dossier = new QHBoxLayout;
    dossier->addWidget(SousDossierCompta, 1);
    // the pieces' folder is kept relative to the customers' root, which the base may move
    BSousDossierCompta = new QToolButton(page);
    BSousDossierCompta->setObjectName(QStringLiteral("BSousDossierCompta"));
    BSousDossierCompta->setText(QStringLiteral("..."));
    BSousDossierCompta->setToolTip(QStringLiteral("Choisir le dossier sous le dossier des clients"));
    // without the customers' root there is nothing to choose under
    BSousDossierCompta->setVisible(!RacineClients().empty());
    Verrouillable(BSousDossierCompta);
    dossier->addWidget(BSousDossierCompta);
    g->addRow(QStringLiteral("Sous dossier de stockage comptable"), dossier);
    // The root is read again at each click instead of being captured when the page is built, so
    // the choice uses the value of that moment.
    connect(BSousDossierCompta, &QToolButton::clicked, this, [this] {
        Action("TFamilleDetail.BSousDossierComptaClick",
               [this] { controleur_->ChoisitSousDossierCompta(RacineClients()); });
    });
    CourrielFacturation = Editeur<DBLineEdit>("edtsousdossiercompta", "CourrielFacturation", page);
    g->addRow(QStringLiteral("Adresse courriel de facturation"), CourrielFacturation);
    disposition->addLayout(g);
    disposition->addStretch();
    return page;
}

QWidget* TFamilleDetail::CreePageMembres()
{
    auto* page = new QWidget(PageDroite);
    auto* disposition = new QVBoxLayout(page);
    disposition->addWidget(CreeGroupeDons(QStringLiteral("Total \"Cerfa\" de la famille"), "SoldeE", page));
    GBPersonne = new QGroupBox(page);
    GBPersonne->setObjectName(QStringLiteral("GBPersonne"));
    // Looks unused but is needed: Connect adds the persons' grid through GBPersonne->layout(),
    // which would be null without this layout.
    new QVBoxLayout(GBPersonne);
    disposition->addWidget(GBPersonne, 1);
    auto* rgpd = new QGroupBox(QStringLiteral("Protection des données personnelles (RGPD) :"), page);
    auto* f = new QFormLayout(rgpd);
    DateFinConservation = Editeur<DBDateEdit>("JvDBDateEdit1", "DateFinConservation", rgpd);
    f->addRow(QStringLiteral("Date de fin de consentement :"), DateFinConservation);
    EnvoiCerfaByMail = Editeur<DBCheckBox>("DBCheckBox1", "EnvoiCerfaByMail", rgpd);
    EnvoiCerfaByMail->setText(QStringLiteral("Envoyer le reçu fiscal par courriel"));
    AutoriseMailing = Editeur<DBCheckBox>("DBCheckBox2", "AutoriseMailing", rgpd);
    AutoriseMailing->setText(QStringLiteral("Autorise envoi de mailing"));
    AutoriseSMS = Editeur<DBCheckBox>("DBCheckBox3", "AutoriseSMS", rgpd);
    AutoriseSMS->setText(QStringLiteral("Autorise envoi de SMS"));
    f->addRow(EnvoiCerfaByMail);
    f->addRow(AutoriseMailing);
    f->addRow(AutoriseSMS);
    disposition->addWidget(rgpd);
    return page;
}

// Must run only after Connect, since it uses the controller and the page widgets directly.
void TFamilleDetail::RafraichitDetail()
{
    auto& table = controleur_->Table();
    // True when there is a family to show, either a row of the table or one being inserted.
    // Otherwise the company box is unchecked without reading the table.
    const bool ligne = !table.IsEmpty() || controleur_->EnInsertion();
    ContactEntreprise->setChecked(ligne && table.FieldValue("IsEntreprise").ToBooleanOr(false));
    // During an insertion the count is given as 0, whatever the persons' view holds at that
    // moment.
    GBPersonne->setTitle(QString::fromStdString(members::ControleurFamille::CaptionPersonnes(
        controleur_->EnInsertion() ? 0 : controleur_->VuePersonne().RecordCount(), Base()->TypeBaseNum())));
    // The address is left alone while an entry is under way and is refreshed only outside of it.
    if (!controleur_->EnSaisie()) {
        Adresse->Refresh();
    }
    // the fiscal year's number for the flag and the total alike: a year that does not start in
    // January is numbered by its end
    const std::int64_t annee = Base()->AnneeExercice();
    AfficheDons(
        annee,
        [this, annee] {
            const auto totaux = members::TotauxDonsFamille(*Base(), controleur_->IDCourant());
            const auto total = totaux.find(annee);
            return total == totaux.end() ? foundation::Money() : total->second;
        },
        "# ### #00.00 €");
}

// Turns each row of the persons' view into a donor with his own donation lines, then lets
// ArbreDonsFamille build the tree under the family's title. A family without persons passes an
// empty list.
std::vector<members::NoeudDon> TFamilleDetail::ArbreDonsCourant()
{
    auto& base = *Base();
    std::vector<members::DonateurFamille> personnes;
    // read in place: the persons' list does not move
    const auto& vue = controleur_->VuePersonne();
    for (int r = 0; r < vue.RecordCount(); ++r) {
        // Returns a reference into the view, not a copy, so the view must not be reloaded while a
        // row is being read.
        const auto valeur = [&](const char* champ) -> const Value& {
            return vue.CellAt(r, vue.FindField(champ));
        };
        // Named initialisers must follow the order in which the structure declares its fields, so
        // a field added there has to be placed accordingly here. The donation lines are fetched
        // once per person.
        personnes.push_back({.Titre = foundation::Trim(valeur("Titre").ToTextOr("")),
                             .Prenom = foundation::Trim(valeur("Prenom").ToTextOr("")),
                             .Nom = foundation::Trim(valeur("Nom").ToTextOr("")),
                             .CerfaFamille = valeur("Cerfafamille").ToBooleanOr(false),
                             .Lignes = members::LignesDonPersonne(base, valeur("ID").ToInt64Or(0))});
    }
    return members::ArbreDonsFamille(controleur_->Table().FieldValue("Intitule").ToTextOr(""), personnes,
                                     members::ReglesDeLaBase(base));
}

// Without an accounting engine the result is empty, the same as for a root that is not set;
// CreePageEntreprise hides its folder button in both cases.
std::string TFamilleDetail::RacineClients() const
{
    auto* moteur = session::IBaseComptable::MoteurComptable();
    return moteur != nullptr ? moteur->getClientRacine(*Base()) : std::string();
}

// Groups the actions for the edit menu. The full copy, which this class creates itself, stands
// next to the plain one; the two empty groups add nothing.
TCadreFicheMembre::EntreesEdition TFamilleDetail::MenuEditionFiche() const
{
    return {.Fiche = {ActionNouveau, ActionValider, ActionAnnuler, ActionArchiver, ActionEffacer},
            .AvantSaisie = {},
            .Copies = {ActionCopierFichePressePapier, ActionCopierFichePressePapierComplet},
            .Action = {}};
}

void RegisterFamilleDetail(FabriqueCadres& fabrique)
{
    // The factory only constructs the screen; its pages appear when Connect is called on it.
    fabrique.Enregistre(1, [](QWidget* owner) { return std::make_unique<TFamilleDetail>(owner); });
}

} // namespace ardela::ui
