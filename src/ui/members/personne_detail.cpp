/*
 * Shows and edits one person, with the donations, acts, links and groups around it, and also
 * serves as a picker in a dialog. Connect creates the controller on the accounting base, then
 * builds pages whose editors are bound to fields of the controller's table; nothing that reads the
 * table may run before that. The controller holds the current person, the lock and the edit state,
 * and RafraichitDetail derives from them what is enabled and passes them on to the tabs. The tabs
 * answer through callbacks: Action runs their work under the screen's handling, Change asks for a
 * refresh. Closing runs the other way: a tab with a pending edit can refuse, which raises EAbort
 * and leaves the screen connected.
 */
#include "ui/members/personne_detail.h"

#include "data/model/records_accounting.h"
#include "foundation/core/error_ardela.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/trim.h"
#include "members/dons/gestion_cerfa.h"
#include "members/dons/totaux_dons.h"
#include "members/ecrans/arbre_dons.h"
#include "members/gestion/contexte_membres.h"
#include "members/gestion/gere_personne.h"
#include "session/config/info_config.h"
#include "session/reference/reference_tables.h"
#include "session/reference/setting_base.h"
#include "session/rights/base_droits.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/foundation/form_progress.h"
#include "ui/foundation/run_handler.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/members/adresse.h"
#include "ui/members/cerfa_annee_form.h"
#include "ui/members/onglet_groupes.h"
#include "ui/members/onglets_personne.h"
#include "ui/shell/fabrique_cadres.h"
#include "ui/widgets/dialog2_dates.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDialogButtonBox>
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
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ardela::ui {

using foundation::Value;

// Only the actions are made here; the controller and the pages wait for Connect, so handlers that
// can fire earlier must test controleur_. Nominatif is kept as FModeCerfa, which leaves out the
// groups, acts and links tabs and hides the confidential page.
TPersonneDetail::TPersonneDetail(QWidget* owner, bool Nominatif)
    : TCadreFicheMembre(owner, members::TSujetRGPD::Personne), FModeCerfa(Nominatif)
{
    setObjectName(Nominatif ? QStringLiteral("NominativeDetail") : QStringLiteral("PersonneDetail"));
    ActionNouveau->setToolTip(QStringLiteral("Ajouter une personne"));
    ActionArchiver->setToolTip(QStringLiteral("Archiver la personne sélectionnée"));
    ActionNouveauMembre = new QAction(QStringLiteral("Ajouter un autre membre à cette famille"), this);
    ActionNouveauMembre->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+N")));
    // The shortcut answers only while the focus is in this frame or its children, and it needs
    // addAction on the frame to have that scope. Another screen in the same window can therefore
    // use the same keys.
    ActionNouveauMembre->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(ActionNouveauMembre);
    ActionVoirFamille = new QAction(QStringLiteral("Voir la famille"), this);
    ActionVoirFamille->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+F")));
    ActionVoirFamille->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(ActionVoirFamille);
    ActionEffaceFamille = new QAction(QStringLiteral("X"), this);
    ActionEffaceFamille->setToolTip(QStringLiteral("Supprime l'appartenance à la famille"));
    connect(ActionNouveauMembre, &QAction::triggered, this, [this] { NouveauMembre(); });
    connect(ActionVoirFamille, &QAction::triggered, this, [this] {
        // A missing controller, a null field and a stored 0 all end as 0, meaning no family, and
        // then nothing is sent.
        const std::int64_t famille =
            controleur_ ? controleur_->Table().FieldValue("Famille").ToInt64Or(0) : 0;
        if (famille != 0) {
            // Posted rather than sent, so the window handles it after this handler has returned.
            // The event queue owns the event and deletes it.
            QCoreApplication::postEvent(window(), new MessageEcran(kMsgVoirFamille, famille, 0));
        }
    });
    connect(ActionEffaceFamille, &QAction::triggered, this, [this] {
        Action("TPersonneDetail.ActionEffaceFamilleExecute",
               [this] { controleur_->Table().SetFieldValue("Famille", Value(0)); });
    });
    ActionCerfaCourantAnnee = new QAction(QStringLiteral("Création d'un reçu fiscal en cours d'année"), this);
    connect(ActionCerfaCourantAnnee, &QAction::triggered, this, [this] {
        constexpr const char* kNom = "TPersonneDetail.ActionCerfaCourantAnneeExecute";
        Action(kNom, [this] {
            auto& base = *Base();
            if (!session::TVerifDroit::TestDroitAdmin(base.Autorisations(),
                                                      {data::TDroitAdmin::daGestionPlan}, kNom)) {
                return;
            }
            // Declared outside the callbacks so that the progress window, created only if the last
            // callback is called, lives until the whole work is over and closes when this handler
            // ends, by an exception too.
            std::unique_ptr<TFormProgress> fenetre;
            members::TGestionCERFA::FinaliseCourantAnnee(
                base, controleur_->IDCourant(),
                [this](const members::PeriodeCerfa& proposee) -> std::optional<members::PeriodeCerfa> {
                    TDialog2Dates dates(QStringLiteral("Date de début de période de cumul"),
                                        QStringLiteral("Date de fin de période de cumul"), proposee.Debut,
                                        proposee.Fin, this);
                    if (dates.exec() != QDialog::Accepted) {
                        // None tells the caller that the dates were cancelled, as distinct from
                        // the proposed period accepted unchanged.
                        return std::nullopt;
                    }
                    return members::PeriodeCerfa{dates.Date1(), dates.Date2()};
                },
                [this, &fenetre] { return &FenetreCreationRecus(fenetre, this).Progress(); });
        });
    });
    connect(ActionCopierFichePressePapier, &QAction::triggered, this, [this] {
        Action("TPersonneDetail.ActionCopierFichePressePapierExecute", [this] {
            CopieLignes(controleur_->Copie(),
                        "Les informations sont maitenant disponibles dans d'autres logiciels "
                        "en collant le presse-papier (CTRL+V)");
        });
    });
}

TPersonneDetail::~TPersonneDetail()
{
    // Called here and not left to the base destructor: at this point the members of this class
    // still exist and virtual calls still reach its overrides.
    Delie();
}

std::int64_t TPersonneDetail::NumeroCourant() const
{
    return controleur_ ? controleur_->IDCourant() : 0;
}

// The order matters: an earlier connection is closed first, then the controller is created, then
// the pages, whose editors take its table while being built. If a tab refuses the closing, EAbort
// leaves this method before anything of the earlier connection is replaced.
void TPersonneDetail::Connect(session::IBaseComptable* Base,
                              const foundation::TArrayVarRec& InfoComplementaire)
{
    if (Connecter()) {
        DeConnect(false);
    }
    TFrameCadreDetail::Connect(Base, InfoComplementaire);
    controleur_ = std::make_unique<members::ControleurPersonne>(*Base);
    SetControleur(*controleur_);
    PageGauche->setObjectName(QStringLiteral("PCPersonne"));
    PageDroite->setObjectName(QStringLiteral("PCInfoComplementairePersonne"));
    PageGauche->addTab(CreePageLegale(), QStringLiteral("Informations légales"));
    PageGauche->addTab(CreePageMemo(), QStringLiteral("Memo"));
    // Called once "Informations légales" and "Memo" are in place, since the groups tab is inserted
    // by position between them.
    CreeOnglets();
    CreePageRecus();
    PageDroite->addTab(CreePageComplementaire(), QStringLiteral("Informations complémentaires"));
    pageConfidentielle_ = new QWidget(PageDroite);
    auto* confidentielle = new QVBoxLayout(pageConfidentielle_);
    MemoPerso = Editeur<DBMemo>("DBMemo1", "Memoperso", pageConfidentielle_);
    confidentielle->addWidget(MemoPerso);
    PageDroite->addTab(pageConfidentielle_, QStringLiteral("Informations confidentielles"));
    // The tab is addressed by its position, so a page put before it in PageDroite would change
    // which one this call hides. The page is built even when hidden, so MemoPerso is set whatever
    // the rights. Showing it takes both the ordinary mode and the right to read confidential data.
    PageDroite->setTabVisible(1, !FModeCerfa && Base->Autorisations().Droits().DroitsFichier.Contains(
                                                    data::TDroitFichier::dfLectureConfidentielle));
    PageDroite->addTab(CreePageAudit("personne%", "Personne"), QStringLiteral("Audit"));

    std::vector<std::string> lignes;
    Base->Fichiers().LoadFromFile(lignes, "PersonneTitre.Txt");
    Titre->SetItems(lignes);
    Base->Fichiers().LoadFromFile(lignes, "PersonneLienFamille.Txt");
    LienFamille->SetItems(lignes);
    FamilleCombo->SetItems(controleur_->TableFamilleLookup());
    // The reference base may be absent; the address editor is then connected with null tables for
    // postal codes and towns.
    const auto* reference = Base->BaseParametrageServeur();
    Adresse->Connect(&controleur_->Table(), reference != nullptr ? reference->CodePostal() : nullptr, "",
                     reference != nullptr ? reference->Ville() : nullptr);
    Installe(TGrilleConfiguration::gcPersonne, "Personne", "CadrePersonne");
    FCadreGrille->AddLookupField("Famille", controleur_->TableFamilleLookup());
    // Types 7 to 10, and 14 below, say "organisation" in this action; 11, for example, matches
    // neither test and keeps the family wording set by the constructor.
    if (Base->TypeBaseNum() >= 7 && Base->TypeBaseNum() <= 10) {
        ActionNouveauMembre->setText(QStringLiteral("Ajouter un autre membre à cette organisation"));
    }
    if (Base->TypeBaseNum() == 14) {
        ActionNouveauMembre->setText(QStringLiteral("Ajouter un autre membre à cette organisation"));
    }
    show();
    // The refresh comes last because RafraichitDetail reads editors and tabs made above, among
    // them MembreAC, Adresse and FGroupes.
    Rafraichit();
}

// Lays the editors on a four-column grid, labels in columns 0 and 2 and fields in 1 and 3, with
// ligne moved on after each row. The handlers that tie fields together are connected at the end,
// once all the editors they use exist.
QWidget* TPersonneDetail::CreePageLegale()
{
    auto* page = new QWidget(PageGauche);
    auto* grille = new QGridLayout(page);
    grille->setContentsMargins(6, 6, 6, 6);
    grille->setVerticalSpacing(4);
    int ligne = 0;
    Titre = Editeur<DBComboTexte>("Titre", "Titre", page);
    Nom = Editeur<DBLineEdit>("Nom", "Nom", page);
    // setValidator does not take ownership; giving Nom as the parent is what deletes the validator
    // with its field.
    Nom->setValidator(new TMajuscules(Nom));
    Prenom = Editeur<DBLineEdit>("Prenom", "Prenom", page);
    grille->addWidget(EtiquetteFiche(QStringLiteral("Titre :"), page), ligne, 0);
    grille->addWidget(Titre, ligne, 1);
    grille->addWidget(EtiquetteFiche(QStringLiteral("Nom :"), page), ligne, 2);
    grille->addWidget(Nom, ligne, 3);
    ++ligne;
    grille->addWidget(EtiquetteFiche(QStringLiteral("Prénom :"), page), ligne, 0);
    grille->addWidget(Prenom, ligne, 1);
    Profession = Editeur<DBLineEdit>("Profession", "Profession", page);
    grille->addWidget(EtiquetteFiche(QStringLiteral("Profession :"), page), ligne, 2);
    grille->addWidget(Profession, ligne, 3);
    ++ligne;
    DateNaissance = Editeur<DBDateEdit>("DateNaissance", "Datenaissance", page);
    DBCheckEstime = Editeur<DBCheckBox>("DBCheckEstime", "DateNaissanceEstimee", page);
    DBCheckEstime->setText(QStringLiteral("Estimée"));
    auto* naissance = new QHBoxLayout;
    naissance->addWidget(DateNaissance);
    naissance->addWidget(DBCheckEstime);
    // Built by hand and read-only: the age is displayed from the table and cannot be typed.
    DBAge = new DBLineEdit(page);
    DBAge->setObjectName(QStringLiteral("DBAge"));
    DBAge->SetDataSource(&controleur_->Table());
    DBAge->SetDataField("Age");
    DBAge->setReadOnly(true);
    DBAge->setMaximumWidth(40);
    naissance->addWidget(DBAge);
    naissance->addWidget(new QLabel(QStringLiteral("ans"), page));
    grille->addWidget(EtiquetteFiche(QStringLiteral("Date de naissance :"), page), ligne, 0);
    grille->addLayout(naissance, ligne, 1);
    Nationalite = Editeur<DBLineEdit>("Nationalite", "Nationalite", page);
    grille->addWidget(EtiquetteFiche(QStringLiteral("Nationalité :"), page), ligne, 2);
    grille->addWidget(Nationalite, ligne, 3);
    ++ligne;
    DateDeces = Editeur<DBDateEdit>("JvDBDateEdit2", "DateDeces", page);
    grille->addWidget(EtiquetteFiche(QStringLiteral("Date décès :"), page), ligne, 0);
    grille->addWidget(DateDeces, ligne, 1);
    Sexe = Editeur<DBComboValeur>("Sexe", "Sexe", page);
    // These codes are shared with Titre2Genre, whose result the title handler writes straight into
    // the same field; changing one side alone would show the wrong entry.
    Sexe->SetItems({{QStringLiteral("Inconnu"), Value(0)},
                    {QStringLiteral("Homme"), Value(1)},
                    {QStringLiteral("Femme"), Value(2)}});
    grille->addWidget(EtiquetteFiche(QStringLiteral("Sexe :"), page), ligne, 2);
    grille->addWidget(Sexe, ligne, 3);
    ++ligne;
    FamilleCombo = Editeur<DBComboValeur>("FamilleCombo", "Famille", page);
    auto* famille = new QHBoxLayout;
    famille->addWidget(FamilleCombo, 1);
    auto* voir = new QToolButton(page);
    voir->setDefaultAction(ActionVoirFamille);
    voir->setText(QStringLiteral("..."));
    famille->addWidget(voir);
    auto* efface = new QToolButton(page);
    efface->setDefaultAction(ActionEffaceFamille);
    Verrouillable(efface);
    famille->addWidget(efface);
    grille->addWidget(EtiquetteFiche(QStringLiteral("Famille :"), page), ligne, 0);
    grille->addLayout(famille, ligne, 1);
    LienFamille = Editeur<DBComboTexte>("LienFamille", "Lienfamille", page);
    grille->addWidget(EtiquetteFiche(QStringLiteral("Lien :"), page), ligne, 2);
    grille->addWidget(LienFamille, ligne, 3);
    ++ligne;
    AdresseFamille = Editeur<DBCheckBox>("AdresseFamille", "AdresseFamille", page);
    AdresseFamille->setText(QStringLiteral("Utiliser les coordonnées de la famille"));
    ASupprimer = Editeur<DBCheckBox>("ASupprimer", "Asupprimer", page);
    ASupprimer->setText(QStringLiteral("A supprimer (départ, décés ...)"));
    grille->addWidget(AdresseFamille, ligne, 1);
    grille->addWidget(ASupprimer, ligne, 3);
    ++ligne;
    MembreAC = Editeur<DBCheckBox>("MembreAC", "Membreac", page);
    MembreAC->setText(QStringLiteral("Membre de l'association"));
    NumeroMembre = Editeur<DBLineEdit>("NumeroMembre", "Numeromembre", page);
    auto* membre = new QHBoxLayout;
    membre->addWidget(MembreAC);
    membre->addWidget(new QLabel(QStringLiteral("sous le numéro"), page));
    membre->addWidget(NumeroMembre);
    grille->addLayout(membre, ligne, 1);
    DBCerfaFamille = Editeur<DBCheckBox>("DBCerfaFamille", "Cerfafamille", page);
    DBCerfaFamille->setText(QStringLiteral("Reçu fiscal édité pour la famille"));
    DBPasRecuFiscal = Editeur<DBCheckBox>("DBPasRecuFiscal", "Pasrecufiscal", page);
    DBPasRecuFiscal->setText(QStringLiteral("Ne pas editer de reçu fiscal"));
    auto* recu = new QVBoxLayout;
    recu->addWidget(DBCerfaFamille);
    recu->addWidget(DBPasRecuFiscal);
    grille->addLayout(recu, ligne, 3);
    ++ligne;
    Adresse = new TAdresse(page);
    Adresse->setObjectName(QStringLiteral("Adresse"));
    grille->addWidget(Adresse, ligne, 0, 1, 4);
    // The empty row under the address takes the spare height, which keeps the editors together at
    // the top.
    grille->setRowStretch(ligne + 1, 1);
    grille->setColumnStretch(1, 1);
    grille->setColumnStretch(3, 1);

    // the family's name for a new person whose name was not typed
    connect(FamilleCombo, &DBComboValeur::Choisi, this, [this] {
        // The choice has two separate effects. The name is filled only for a new person in a base
        // that is not an organisation's, and the address is copied for any person whose box is
        // ticked.
        Action("TPersonneDetail.FamilleComboChange", [this] {
            auto& table = controleur_->Table();
            const int type = Base()->TypeBaseNum();
            if (controleur_->EnInsertion() && !FNomDefinie && !members::TypeBaseOrganisation(type)) {
                const std::int64_t choisie = table.FieldValue("Famille").ToInt64Or(0);
                data::TSQLFamille fiche;
                // With no family chosen, or one that cannot be fetched, the name stays as it is.
                if (choisie != 0 && Base()->RestClient().Retrieve(choisie, fiche)) {
                    // Written through the table and not typed, so this does not itself set
                    // FNomDefinie: choosing family A and then family B replaces A's name with B's,
                    // until the user types one.
                    table.SetFieldValue("Nom", Value(fiche.ClasserSous));
                }
            }
            if (AdresseFamille->isChecked()) {
                controleur_->RecopieAdresseFamille();
            }
        });
    });
    connect(Nom, &QLineEdit::editingFinished, this, [this] {
        // An empty field does not count as a typed name, so passing through it leaves the filling
        // from the family available. The flag is cleared in RafraichitDetail once no edit is under
        // way.
        if (!Nom->text().isEmpty()) {
            FNomDefinie = true;
        }
    });
    // currentTextChanged also fires when code changes the text, as when another person is
    // displayed. The test on EnSaisie keeps such a display from writing to the table. During an
    // edit, each new title sets the sex again, even over one chosen by hand.
    connect(Titre, &QComboBox::currentTextChanged, this, [this](const QString& titre) {
        if (controleur_ && controleur_->EnSaisie() && !titre.isEmpty()) {
            Action("TPersonneDetail.TitreExit", [this, titre] {
                const int genre = members::TGerePersonne::Titre2Genre(titre.toStdString());
                controleur_->Table().SetFieldValue("Sexe", Value(genre));
            });
        }
    });
    // Only ticking acts on the address: this handler does nothing on unticking, so the copied
    // values stay as a starting point.
    connect(AdresseFamille, &DBCheckBox::Coche, this, [this] {
        Action("TPersonneDetail.AdresseFamilleClick", [this] {
            if (AdresseFamille->isChecked()) {
                controleur_->RecopieAdresseFamille();
            }
        });
    });
    return page;
}

QWidget* TPersonneDetail::CreePageMemo()
{
    auto* page = new QWidget(PageGauche);
    auto* disposition = new QVBoxLayout(page);
    Memo = Editeur<DBMemo>("Memo", "Memo", page);
    disposition->addWidget(Memo, 1);
    auto* dates = new QHBoxLayout;
    // Both dates are shown from the table in read-only editors; they are kept in no member, as
    // nothing else here needs them.
    for (const auto& [texte, champ] : {std::pair{"Date de création :", "Datecreation"},
                                       std::pair{"Date de modification :", "Datemodification"}}) {
        auto* e = new DBLineEdit(page);
        e->SetDataSource(&controleur_->Table());
        e->SetDataField(champ);
        e->setReadOnly(true);
        dates->addWidget(new QLabel(QString::fromUtf8(texte), page));
        dates->addWidget(e);
    }
    disposition->addLayout(dates);
    return page;
}

QWidget* TPersonneDetail::CreePageComplementaire()
{
    auto* page = new QWidget(PageDroite);
    auto* disposition = new QVBoxLayout(page);
    // Adds a titled box to the page and returns its form. Editors are created with the page as
    // parent, and addRow then moves them into the box.
    const auto groupe = [&](const QString& titre) {
        auto* g = new QGroupBox(titre, page);
        auto* f = new QFormLayout(g);
        f->setContentsMargins(6, 4, 6, 4);
        disposition->addWidget(g);
        return f;
    };
    auto* perso = groupe(QStringLiteral("Personnel"));
    TelPersonnel = Editeur<DBLineEdit>("TelPersonnel", "Telperso", page);
    FaxPersonnel = Editeur<DBLineEdit>("FaxPersonnel", "Faxperso", page);
    TelPortablePerso = Editeur<DBLineEdit>("DBtelPortablePerso", "Portableperso", page);
    perso->addRow(QStringLiteral("Téléphone :"), TelPersonnel);
    perso->addRow(QStringLiteral("Fax :"), FaxPersonnel);
    perso->addRow(QStringLiteral("Portable :"), TelPortablePerso);
    auto* prof = groupe(QStringLiteral("Professionnel"));
    TelProfessionel = Editeur<DBLineEdit>("TelProfessionel", "Telprof", page);
    FaxProfesionnel = Editeur<DBLineEdit>("FaxProfesionnel", "Faxprof", page);
    Portable = Editeur<DBLineEdit>("Portable", "Portable", page);
    Email = Editeur<DBLineEdit>("Email", "Email", page);
    prof->addRow(QStringLiteral("Téléphone :"), TelProfessionel);
    prof->addRow(QStringLiteral("Fax :"), FaxProfesionnel);
    prof->addRow(QStringLiteral("Portable :"), Portable);
    prof->addRow(QStringLiteral("Email :"), Email);
    // the slip's information and the year's donations share a row: the screen fits 800 pixels
    auto* rangee = new QHBoxLayout;
    auto* groupeBordereau = new QGroupBox(QStringLiteral("Information pour bordereau :"), page);
    auto* bordereau = new QFormLayout(groupeBordereau);
    bordereau->setContentsMargins(6, 4, 6, 4);
    InfoCompte = Editeur<DBLineEdit>("DBEdit1", "Infocompte", page);
    bordereau->addRow(InfoCompte);
    rangee->addWidget(groupeBordereau, 1);
    auto* dons = CreeGroupeDons(QStringLiteral("Don de la personne"), "MontantOffrande", page);
    dons->layout()->setContentsMargins(6, 4, 6, 4);
    rangee->addWidget(dons);
    disposition->addLayout(rangee);
    auto* rgpd = groupe(QStringLiteral("Protection des données personnelles (RGPD) :"));
    DateFinConservation = Editeur<DBDateEdit>("JvDBDateEdit1", "DateFinConservation", page);
    rgpd->addRow(QStringLiteral("Date de fin de consentement :"), DateFinConservation);
    CerfaParMail = Editeur<DBCheckBox>("CerfaParMail", "EnvoiCerfaByMail", page);
    CerfaParMail->setText(QStringLiteral("Envoyer le reçu fiscal par courriel"));
    AutoriseMailing = Editeur<DBCheckBox>("DBCheckBox2", "AutoriseMailing", page);
    AutoriseMailing->setText(QStringLiteral("Autorise envoi de mailing"));
    AutoriseSMS = Editeur<DBCheckBox>("DBCheckBox3", "AutoriseSMS", page);
    AutoriseSMS->setText(QStringLiteral("Autorise envoi de SMS"));
    rgpd->addRow(CerfaParMail);
    rgpd->addRow(AutoriseMailing);
    rgpd->addRow(AutoriseSMS);
    auto* juridique = groupe(QStringLiteral("Personnalité juridique"));
    PersoJuridique = Editeur<DBComboTexte>("DBComboBox1", "PersoJuridique", page);
    PersoJuridique->SetItems({"Personne Physique", "Personne Morale"});
    juridique->addRow(PersoJuridique);
    disposition->addStretch();
    return page;
}

// Both pointers start at null and stay so when the mode or the settings leave a tab out; DeConnect
// and SuitOnglets rely on null to mean that the tab does not exist.
void TPersonneDetail::CreeOnglets()
{
    FActes = nullptr;
    FLiens = nullptr;
    auto& base = *Base();
    // the reference base gives the tabs to the base types that keep acts and links
    const auto active = [&](const char* objet) {
        // The setting is looked up by base type and object name, so two types can differ on the
        // same tab. In FModeCerfa the test stops at once and no setting is read.
        return !FModeCerfa && session::TSQLParametre::GetParametreBool(
                                  base.RestBaseParametrage(), "CadrePersonne", base.TypeBaseNum(), objet);
    };
    // Gives the tabs the screen's own Action, so that a failure in a tab's handler is treated like
    // one in the screen.
    const auto action = [this](const char* nom, const std::function<void()>& travail) {
        Action(nom, travail);
    };
    FGroupes = nullptr;
    if (!FModeCerfa) {
        FGroupes = new TOngletGroupes(base, PageGauche);
        FGroupes->Action = action;
        // Position 1 puts the groups between the legal information and the memo; the acts and
        // links are appended after them.
        PageGauche->insertTab(1, FGroupes, QStringLiteral("Groupes"));
    }
    if (active("PCPersonne.TabActes")) {
        std::vector<std::string> types;
        base.Fichiers().LoadFromFile(types, "TypeActe.Txt");
        // Lines that are empty or hold only spaces would otherwise appear as blank kinds of act in
        // the list.
        std::erase_if(types, [](const std::string& t) { return foundation::Trim(t).empty(); });
        FActes = new TOngletActes(members::ContexteMembres(base), types, PageGauche);
        FActes->Action = action;
        // The refresh runs when the tab starts as well as when it ends an edit, because the rest
        // of the screen depends on it: SuitOnglets disables the list of persons while a row is
        // being typed.
        FActes->Change = [this] { Rafraichit(); };
        PageGauche->addTab(FActes, QStringLiteral("Actes"));
    }
    if (active("PCPersonne.TabLiens")) {
        FLiens = new TOngletLiens(members::TGereLiens::DeLaBase(base), base.RestClient(), PageGauche);
        FLiens->Action = action;
        FLiens->Change = [this] { Rafraichit(); };
        // Following a link loads the other person in this same screen, so the tabs then move to
        // that person's own rows.
        FLiens->VoirPersonne = [this](std::int64_t numero) { Charge(numero); };
        PageGauche->addTab(FLiens, QStringLiteral("Liens"));
    }
}

// The tabs are asked before the base class closes anything, so a refusal leaves the connection
// whole. Acts come first, and when they refuse, the links are not asked. EAbort is the signal of a
// refusal; TSaisiePersonne::done catches it to stay open.
void TPersonneDetail::DeConnect(bool Forcee)
{
    if (Connecter() && controleur_) {
        // A base that is no longer valid forces the closing of the tabs, even if the caller did
        // not ask for it.
        const bool forcee = Forcee || !Base()->Valide();
        if ((FActes != nullptr && !FActes->PeutFermer(forcee)) ||
            (FLiens != nullptr && !FLiens->PeutFermer(forcee))) {
            throw foundation::EAbort();
        }
    }
    TCadreFicheMembre::DeConnect(Forcee);
}

// Hands the controller's state to the tabs. A person being added is given as 0, since rows of the
// tabs need the ID of a saved person; otherwise the tabs would go on showing the rows of another
// one.
void TPersonneDetail::SuitOnglets()
{
    if (FGroupes != nullptr) {
        FGroupes->Suit(controleur_->EnInsertion() ? 0 : controleur_->IDCourant(), controleur_->Verrouille());
    }
    // The rights and the state built below serve only the acts and the links.
    if (FActes == nullptr && FLiens == nullptr) {
        return;
    }
    const auto& droits = Base()->Autorisations().Droits().DroitsFichier;
    const EtatPersonne etat{.Ajout = droits.Contains(data::TDroitFichier::dfAjout),
                            .Suppression = droits.Contains(data::TDroitFichier::dfSuppression),
                            .Verrouille = controleur_->Verrouille(),
                            .Personne = controleur_->EnInsertion() ? 0 : controleur_->IDCourant(),
                            .EnInsertion = controleur_->EnInsertion()};
    bool saisie = false;
    if (FActes != nullptr) {
        FActes->Suit(etat);
        // EnSaisie is read after Suit, so it tells the state once the tab has taken in the new
        // person or lock.
        saisie = FActes->EnSaisie();
    }
    if (FLiens != nullptr) {
        FLiens->Suit(etat);
        // Suit is called on the links even when an act is being typed; only the question about
        // their edit can be skipped.
        saisie = saisie || FLiens->EnSaisie();
    }
    // the list waits while an act or a link is being typed
    if (saisie && FCadreGrille) {
        FCadreGrille->setEnabled(false);
    }
}

// Built anew on each call from the current person's donation lines and the base's rules; nothing
// is kept between calls.
std::vector<members::NoeudDon> TPersonneDetail::ArbreDonsCourant()
{
    auto& base = *Base();
    return members::ArbreDons(members::LignesDonPersonne(base, controleur_->IDCourant()),
                              members::ReglesDeLaBase(base));
}

// The home phone, home fax and address can be edited only when the screen is unlocked and they are
// not borrowed from the family. Borrowing takes both the tick and a family: with the box ticked
// and Famille at 0, the fields stay open, as there is nothing to borrow from.
void TPersonneDetail::RegleCoordonnees()
{
    const bool verrouille = controleur_->Verrouille();
    const bool famille =
        AdresseFamille->isChecked() && controleur_->Table().FieldValue("Famille").ToInt64Or(0) != 0;
    const bool editable = !verrouille && !famille;
    TelPersonnel->setEnabled(editable);
    FaxPersonnel->setEnabled(editable);
    Adresse->Champs()->setEnabled(editable);
}

// Sets what depends on the current person, in an order that ends with the tabs and the donations.
// Two notions are kept apart: ligne accepts a person being added, courante only a saved one. While
// the first person of an empty table is typed, ligne is true and courante false, so adding a
// member is possible and a receipt is not.
void TPersonneDetail::RafraichitDetail()
{
    auto& table = controleur_->Table();
    const bool ligne = !table.IsEmpty() || controleur_->EnInsertion();
    const bool verrouille = controleur_->Verrouille();
    ActionVoirFamille->setEnabled(ligne && table.FieldValue("Famille").ToInt64Or(0) != 0);
    // Follows ActionNouveau, whose state must therefore be settled before this method runs.
    ActionNouveauMembre->setEnabled(ActionNouveau->isEnabled() && ligne);
    const bool courante = !table.IsEmpty() && !controleur_->EnInsertion();
    ActionCerfaCourantAnnee->setEnabled(courante);
    // Composed from the fixed text each time, so the name of the previous person never remains in
    // the label.
    ActionCerfaCourantAnnee->setText(
        QStringLiteral("Création d'un reçu fiscal en cours d'année") +
        (courante ? QString::fromStdString(" pour " + table.FieldValue("Titre").ToText() + " " +
                                           table.FieldValue("Prenom").ToText() + " " +
                                           table.FieldValue("Nom").ToText())
                  : QString()));
    NumeroMembre->setEnabled(!verrouille && MembreAC->isChecked());
    // A receipt made out for the family rules out the person's own receipt options, so both boxes
    // below are disabled while it is ticked.
    const bool cerfaFamille = DBCerfaFamille->isChecked();
    DBPasRecuFiscal->setEnabled(!verrouille && !cerfaFamille);
    CerfaParMail->setEnabled(!verrouille && !cerfaFamille);
    // During an edit the address is left alone and FNomDefinie keeps its value. Once the edit is
    // over the flag is cleared, so the next new person can again take the family's name.
    if (!controleur_->EnSaisie()) {
        Adresse->Refresh();
        FNomDefinie = false;
    }
    RegleCoordonnees();
    SuitOnglets();
    const std::int64_t annee = Base()->AnneeExercice();
    // The year is captured by value, so the total looked up is that of the year passed beside it.
    AfficheDons(
        annee,
        [this, annee] {
            const auto totaux = members::TotauxDonsPersonne(*Base(), controleur_->IDCourant());
            const auto total = totaux.find(annee);
            // A person who gave nothing that year may have no entry in the totals; the amount
            // shown is then zero.
            return total == totaux.end() ? foundation::Money() : total->second;
        },
        "# ### ##0.00 €");
}

// Differs from the plain new person in the controller call that prepares the row.
void TPersonneDetail::NouveauMembre()
{
    NouvelleFiche("ActionNouveauMembreExecute", false, [this] { return controleur_->NouveauMembre(); });
}

TCadreFicheMembre::EntreesEdition TPersonneDetail::MenuEditionFiche() const
{
    return {.Fiche = {ActionNouveau, ActionNouveauMembre, ActionValider, ActionAnnuler, ActionArchiver,
                      ActionEffacer},
            .AvantSaisie = {ActionVoirFamille},
            .Copies = {ActionCopierFichePressePapier},
            .Action = {ActionCerfaCourantAnnee}};
}

TSaisiePersonne::TSaisiePersonne(session::IBaseComptable& Base, QWidget* parent)
    : QDialog(parent), base_(Base)
{
    setWindowTitle(QStringLiteral("Saisie d'une personne"));
    resize(1100, 760);
    auto* disposition = new QVBoxLayout(this);
    // The frame has two owners, this pointer and the dialog as its Qt parent. Members are
    // destroyed before the QWidget part, and a deleted child leaves its parent's list, so it is
    // deleted once.
    cadre_ = std::make_unique<TPersonneDetail>(this);
    disposition->addWidget(cadre_.get(), 1);
    auto* boutons = new QDialogButtonBox(this);
    boutons->addButton(QStringLiteral("Valider"), QDialogButtonBox::AcceptRole);
    boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    disposition->addWidget(boutons);
}

TSaisiePersonne::~TSaisiePersonne() = default;

// A dialog can be shown more than once, hence the test: the screen is connected at the first
// showing and not rebuilt later. Connecting here, and not in the constructor, lets GetPersonne set
// the preselection in between.
void TSaisiePersonne::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (cadre_->Connecter()) {
        return;
    }
    RunHandler([this] {
        cadre_->Connect(&base_, {});
        if (FNumeroCourant != 0) {
            cadre_->Charge(FNumeroCourant);
            // Delivers at once the events waiting for the frame, so that whatever Charge left
            // pending is done before the user can act on the dialog.
            QCoreApplication::sendPostedEvents(cadre_.get());
        }
        // The view is taken after Connect, which sets up the list; a double click on a person then
        // counts as "Valider".
        connect(cadre_->CadreGrille()->DBView(), &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    });
}

// Accepting and rejecting both pass here, so a pending edit is questioned in either case.
void TSaisiePersonne::done(int r)
{
    if (cadre_->Connecter()) {
        // Read while the screen is still connected, since the current person comes from its
        // controller.
        FNumeroCourant = cadre_->NumeroCourant();
        bool ferme = true;
        RunHandler([&] {
            try {
                cadre_->DeConnect(false);
            } catch (const foundation::EAbort&) {
                // EAbort is caught inside the handler because it is an answer, not a failure;
                // other exceptions go to RunHandler.
                ferme = false;
            }
        });
        // The second test covers a closing that failed for another reason: the screen is then
        // still connected. Returning without QDialog::done keeps exec() running.
        if (!ferme || cadre_->Connecter()) {
            // the person kept the screen over a pending edit
            return;
        }
    }
    QDialog::done(r);
}

// FNumeroCourant carries the preselection in and the choice out. The result is 0 on cancelling,
// and also when the dialog is accepted with no current person, so callers cannot tell these apart.
// A preselection of 0 loads nobody in particular.
std::int64_t TSaisiePersonne::GetPersonne(session::IBaseComptable& Base, std::int64_t Preselection,
                                          QWidget* parent)
{
    TSaisiePersonne dialogue(Base, parent);
    dialogue.FNumeroCourant = Preselection;
    return dialogue.exec() == QDialog::Accepted ? dialogue.FNumeroCourant : 0;
}

void RegisterPersonneDetail(FabriqueCadres& fabrique)
{
    // The screen is known to the factory under the number 2, with the constructor's default for
    // Nominatif. The returned pointer owns the frame even though owner is its Qt parent.
    fabrique.Enregistre(2, [](QWidget* owner) { return std::make_unique<TPersonneDetail>(owner); });
}

} // namespace ardela::ui
