/*
 * Shows the list of mailings over the detail of the current one: its fields and attachments, its
 * body, the contacts still to send and those sent. Moving in the list passes through
 * VueAfterScroll, which refills the pages and points the two contact views at the row's number;
 * the body is read only when it is needed. A change to the text or the attachments puts the row in
 * edit, and Enregistre writes row and body in one transaction. Sending stores the HTML body and
 * hands a request to the remote service, while letters and labels go through a report. FUpdating
 * tells a text change made by the code from one typed, and FEditorModified says the body has to be
 * written. Connect has to run first: until it sets the connected state, page changes and scrolls
 * are ignored.
 */
#include "ui/members/cadre_mailing_detail.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_query.h"
#include "data/files/record_fichier_texte.h"
#include "data/model/records_config.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/orm/scoped_transaction.h"
#include "exchange/mailing/ecran_mailing.h"
#include "exchange/mailing/gere_mailing.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/scope_guard.h"
#include "foundation/files/file_provider.h"
#include "foundation/format/date_texts.h"
#include "foundation/messages/email.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/trim.h"
#include "session/base/base.h"
#include "session/reference/setting_base.h"
#include "session/reports/code_etat.h"
#include "session/reports/report_base.h"
#include "session/rights/base_droits.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_etats.h"
#include "session/roles/role_fichiers.h"
#include "session/services/client_rest_service_ardela.h"
#include "ui/exchange/corps_mailing.h"
#include "ui/exchange/dialogue_pick_date_time.h"
#include "ui/foundation/qt_text.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/lists/preview_report_of_code.h"
#include "ui/members/cadre_fiche_membre.h"
#include "ui/perso/perso_editeurs.h"
#include "ui/widgets/frm_rv_simple_editor.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace ardela::ui {

using foundation::Answer;
using foundation::Button;
using foundation::DialogType;
using foundation::Value;

// Turns rights and row state into the enabled state of each command, with no access to the screen
// or the base. For example, a user with the edit right alone, on a saved mailing with three
// contacts to send, gets Envoyer, EnvoyerTest and Imprimer, but neither Nouveau (needs Ajout) nor
// Effacer (needs Suppression).
ActionsMailing CalculeActionsMailing(const FaitsMailing& F)
{
    ActionsMailing a;
    // The add right is enough for attachments and contacts, so that a user who may only create
    // mailings can complete the ones made.
    const bool ajoutOuEdition = F.Ajout || F.Edition;
    a.Valider = F.EnSaisie;
    a.Nouveau = !F.EnSaisie && F.Ajout;
    a.Effacer = !F.EnSaisie && F.Mailings && F.Suppression;
    a.AjouterFichier = ajoutOuEdition;
    a.RetirerFichier = ajoutOuEdition && F.FichierChoisi;
    a.Envoyer = F.Edition && F.AEnvoyer && !F.EnSaisie;
    // A test does not need contacts waiting, only an existing mailing; the real sending above
    // needs at least one.
    a.EnvoyerTest = F.Edition && F.Mailings && !F.EnSaisie;
    a.Imprimer = F.Edition && a.Envoyer && !F.EnSaisie;
    a.EffaceContact = ajoutOuEdition && F.AEnvoyer;
    a.Renvoyer = ajoutOuEdition && F.Envoyes;
    // The list is locked while a row is typed, so the current row cannot be changed under a
    // pending edit.
    a.Grille = !F.EnSaisie;
    // With no mailing at all the pages stay disabled until a new row is being typed.
    a.Pages = F.Mailings || F.EnSaisie;
    return a;
}

namespace {

// These four values are tab positions and must follow the order of the addTab calls in CreePages;
// ChangePage and VueAfterScroll compare the current index with them.
constexpr int kInformations = 0;
constexpr int kTexte = 1;
constexpr int kAEnvoyer = 2;
constexpr int kEnvoye = 3;
// The role of an attachment line that holds its name alone.
constexpr int kRoleNom = Qt::UserRole + 1;

// A null date gives an empty text instead of a formatted zero date. In the format, "mm" is the
// month and "nn" the minutes.
std::string Date(const Value& valeur)
{
    if (valeur.IsNull()) {
        return {};
    }
    return foundation::FormatDateTime("dd/mm/yyyy hh:nn", valeur.ToDateTimeOr({}),
                                      foundation::CurrentFormatSettings());
}

foundation::TDateTime MaintenantSansMs()
{
    return foundation::MaintenantALaSeconde();
}

// Callers compare the answer with Yes, so a dialog closed in another way counts as a refusal.
// ActionNouveau passes a third button and tests Yes and No apart from the rest.
Answer Demande(const std::string& Question, foundation::ButtonSet Boutons = {Button::Yes, Button::No})
{
    return foundation::Interaction().MessageDialog({Question, DialogType::Confirmation, Boutons});
}

void Message(const std::string& texte, DialogType type = DialogType::Information)
{
    foundation::Interaction().MessageDialog({texte, type});
}

// Each attachment drawn as its name and size, struck out with a note when its stored file is
// missing.
class DelegueFichier : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Qt::UserRole holds whether the stored file was found by DessineFichiers. A file that exists
    // is drawn the standard way, with its name and size as the item text; the rest of the method
    // handles only the missing ones.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.data(Qt::UserRole).toBool()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QString nom = index.data(kRoleNom).toString();
        // With the text emptied, the style still draws the background and the selection, and the
        // name is then painted by hand without a second copy under it.
        o.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &o, painter);
        // The font and pen changed below belong to the view's painter; save and restore keep them
        // from reaching the next items drawn.
        painter->save();
        QFont barre = o.font;
        barre.setStrikeOut(true);
        painter->setFont(barre);
        painter->setPen(o.palette.color(QPalette::Disabled, QPalette::Text));
        const QRect zone = o.rect.adjusted(4, 0, 0, 0);
        painter->drawText(zone, Qt::AlignVCenter | Qt::AlignLeft, nom);
        // The width is measured with the struck-out font and two extra spaces, so the note starts
        // just after the name whatever its length.
        const int largeur = QFontMetrics(barre).horizontalAdvance(nom + QStringLiteral("  "));
        painter->setFont(o.font);
        painter->setPen(o.palette.color(QPalette::Text));
        painter->drawText(zone.adjusted(largeur, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          QStringLiteral("(Fichier inexistant)"));
        painter->restore();
    }
};

} // namespace

// Only the actions proper to mailings are made here; ActionValider and ActionAnnuler come from the
// base class and are merely connected. The pages are built without data, and their contact grids
// are added by Connect.
TCadreMailingDetail::TCadreMailingDetail(QWidget* owner) : TCadreTableDetail(owner, "PageControl1")
{
    setObjectName(QStringLiteral("CadreMailingDetail"));
    const auto action = [this](const QString& caption, auto handler) {
        auto* a = new QAction(caption, this);
        addAction(a);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    ActionNouveau_ = action(QStringLiteral("Nouveau"), [this] { ActionNouveau(); });
    ActionEnvoyer_ = action(QStringLiteral("Envoyer"), [this] { ActionEnvoyerEmail(false); });
    connect(ActionValider, &QAction::triggered, this, [this] { Valider(); });
    connect(ActionAnnuler, &QAction::triggered, this, [this] { Annuler(); });
    ActionImprimer_ = action(QStringLiteral("Imprimer"), [this] { ActionEnvoyerCourrier(false); });
    ActionEffacer_ = action(QStringLiteral("Effacer"), [this] { ActionSupprimer(); });
    ActionEnvoyerTest_ =
        action(QStringLiteral("Envoyer un mail test à l'expéditeur"), [this] { ActionEnvoyerEmail(true); });
    ActionEtiquette_ = action(QStringLiteral("Etiquette"), [this] { ActionEnvoyerCourrier(true); });
    BNouveau = Bouton(ActionNouveau_, "BNouveau");
    BEnvoyer = Bouton(ActionEnvoyer_, "BEnvoyer");
    BValider = Bouton(ActionValider, "BValider");
    BAnnuler = Bouton(ActionAnnuler, "BAnnuler");
    BImprimer = Bouton(ActionImprimer_, "BImprimer");
    BEffacer = Bouton(ActionEffacer_, "BEffacer");
    BEnvoyerTest = Bouton(ActionEnvoyerTest_, "BEnvoyerTest");
    BEtiquette = Bouton(ActionEtiquette_, "BEtiquette");
    // Added after the last button, the stretch takes the spare width and keeps the buttons
    // together at the start of the bar. The cast relies on the panel having a horizontal box
    // layout.
    static_cast<QHBoxLayout*>(PanelBoutton->layout())->addStretch(1);
    CreePages();
}

TCadreMailingDetail::~TCadreMailingDetail()
{
    // The grids were given the addresses of the contact views, so they are freed here, before the
    // members are destroyed.
    FCadreGrille_AEnvoyer.reset();
    FCadreGrille_Envoyer.reset();
}

// Builds the four tabs in the order of the page constants and connects their buttons. Nothing here
// touches the base, since the screen is not yet connected.
void TCadreMailingDetail::CreePages()
{
    auto* pages = Pages();
    const auto bouton = [](const QString& texte, const char* nom, QWidget* parent) {
        auto* b = new QPushButton(texte, parent);
        b->setObjectName(QString::fromUtf8(nom));
        return b;
    };
    const auto lecture = [](QWidget* parent) {
        auto* champ = new QLineEdit(parent);
        champ->setReadOnly(true);
        return champ;
    };

    // "Informations"
    pageInformations_ = new QWidget(pages);
    auto* info = new QGridLayout(pageInformations_);
    DBExpediteur = Lie(new DBLineEdit(pageInformations_), "Expediteur");
    DBExpediteur->setObjectName(QStringLiteral("DBExpediteur"));
    DBSujet = Lie(new DBLineEdit(pageInformations_), "Sujet");
    DBSujet->setObjectName(QStringLiteral("DBSujet"));
    info->addWidget(EtiquetteFiche(QStringLiteral("Expéditeur :"), pageInformations_), 0, 0);
    info->addWidget(DBExpediteur, 0, 1);
    info->addWidget(EtiquetteFiche(QStringLiteral("Sujet :"), pageInformations_), 1, 0);
    info->addWidget(DBSujet, 1, 1);
    auto* fichiers = new QGroupBox(QStringLiteral("Fichier(s) joint(s) à votre message"), pageInformations_);
    auto* f = new QVBoxLayout(fichiers);
    ListeFichier = new QListWidget(fichiers);
    ListeFichier->setObjectName(QStringLiteral("ListeFichier"));
    // A view does not take ownership of its delegate; the list is passed as its parent so that
    // both are freed together.
    ListeFichier->setItemDelegate(new DelegueFichier(ListeFichier));
    f->addWidget(ListeFichier);
    auto* bf = new QHBoxLayout;
    BAjouterFichier = bouton(QStringLiteral("Ajouter un fichier"), "BAjouterFichier", fichiers);
    BRetirerFichier = bouton(QStringLiteral("Effacer un fichier"), "BRetirerFichier", fichiers);
    bf->addWidget(BAjouterFichier);
    bf->addWidget(BRetirerFichier);
    bf->addStretch(1);
    f->addLayout(bf);
    info->addWidget(fichiers, 2, 0, 1, 2);
    auto* informations = new QGroupBox(QStringLiteral("Informations :"), pageInformations_);
    auto* fi = new QFormLayout(informations);
    DateCreation = lecture(informations);
    DateDernierEnvoi = lecture(informations);
    nombreenvoicourriel = lecture(informations);
    TexteTypMailing = new QLabel(informations);
    TexteTypMailing->setObjectName(QStringLiteral("TexteTypMailing"));
    fi->addRow(QStringLiteral("Date de création :"), DateCreation);
    fi->addRow(QStringLiteral("Date du dernier envoi :"), DateDernierEnvoi);
    fi->addRow(QStringLiteral("NB. de destinataires emis :"), nombreenvoicourriel);
    fi->addRow(QStringLiteral("Type de mailing :"), TexteTypMailing);
    info->addWidget(informations, 0, 2, 3, 1, Qt::AlignTop);
    info->setColumnStretch(1, 2);
    info->setColumnStretch(2, 1);
    pages->addTab(pageInformations_, QStringLiteral("Informations"));

    // "Texte"
    pageTexte_ = new QWidget(pages);
    auto* t = new QVBoxLayout(pageTexte_);
    RichView1 = new QTextEdit(pageTexte_);
    RichView1->setObjectName(QStringLiteral("RichView1"));
    // Mouse events of a scrolling editor arrive at its viewport and not at the editor itself, so
    // the filter that catches the double-click is installed there.
    RichView1->viewport()->installEventFilter(this);
    t->addWidget(RichView1);
    auto* bt = new QHBoxLayout;
    BEditer = bouton(QStringLiteral("Editer"), "BEditer", pageTexte_);
    BEditer->setToolTip(QStringLiteral("Editer le document"));
    bt->addWidget(BEditer);
    bt->addStretch(1);
    t->addLayout(bt);
    pages->addTab(pageTexte_, QStringLiteral("Texte"));

    // "A envoyer" and "Envoyé": their grids are made on connection
    pageAEnvoyer_ = new QWidget(pages);
    auto* ae = new QVBoxLayout(pageAEnvoyer_);
    auto* bae = new QHBoxLayout;
    BAjouterEmail = bouton(QStringLiteral("Ajouter"), "BAjouterEmail", pageAEnvoyer_);
    BAjouterEmail->setToolTip(QStringLiteral("Ajouter une adresse courriel"));
    BEffaceContact = bouton(QStringLiteral("Effacer"), "BEffaceContact", pageAEnvoyer_);
    bae->addWidget(BAjouterEmail);
    bae->addWidget(BEffaceContact);
    bae->addStretch(1);
    ae->addLayout(bae);
    pages->addTab(pageAEnvoyer_, QStringLiteral("A envoyer"));
    pageEnvoye_ = new QWidget(pages);
    auto* en = new QVBoxLayout(pageEnvoye_);
    auto* ben = new QHBoxLayout;
    BRenvoyer = bouton(QStringLiteral("Renvoyer"), "BRenvoyer", pageEnvoye_);
    ben->addWidget(BRenvoyer);
    ben->addStretch(1);
    en->addLayout(ben);
    pages->addTab(pageEnvoye_, QStringLiteral("Envoyé"));

    connect(BAjouterFichier, &QPushButton::clicked, this, [this] { ActionAjouterFichier(); });
    connect(BRetirerFichier, &QPushButton::clicked, this, [this] { ActionRetirerFichier(); });
    connect(BEditer, &QPushButton::clicked, this, [this] { ActionRichviewEdit(); });
    connect(BAjouterEmail, &QPushButton::clicked, this, [this] { ActionAjouterEmail(); });
    connect(BEffaceContact, &QPushButton::clicked, this, [this] { ActionEffaceContact(); });
    connect(BRenvoyer, &QPushButton::clicked, this, [this] { ActionRenvoyerContact(); });
    // Removing a file depends on a line being selected, so the buttons are worked out again when
    // the selection moves.
    connect(ListeFichier, &QListWidget::currentRowChanged, this, [this] { ActionUpdate(); });
    // textChanged is also raised when the code fills or clears the document; EditeurModifie tells
    // the two apart with FUpdating.
    connect(RichView1, &QTextEdit::textChanged, this, [this] { EditeurModifie(); });
    connect(pages, &QTabWidget::currentChanged, this, [this](int index) { ChangePage(index); });
}

// Opens the mailing table and the two contact views, then attaches a grid to each. The connected
// state is set near the end, once views and grids exist, because the handlers called in between
// rely on them.
void TCadreMailingDetail::Connect(session::IBaseComptable* Base,
                                  const foundation::TArrayVarRec& InfoComplementaire)
{
    // Connecting again first lets go of the previous base, so its tables and grids are not mixed
    // with the new ones.
    if (Connecter()) {
        DeConnect(false);
    }
    TFrameCadreDetail::Connect(Base, InfoComplementaire);
    auto& connection = Base->Connection();
    auto table = data::CreateTable(connection, "Mailing");
    // Set before the table is opened; a scroll raised during the opening is ignored because
    // VueAfterScroll returns until the screen is connected.
    table->AfterScroll = [this](data::TQDCustomDataSet&) { VueAfterScroll(); };
    OuvreTable(std::move(table));
    // Both views share one filter: Envoye is fixed when the view is made, while NumeroMailing
    // starts at 0 and is replaced by FiltreContacts for the current mailing.
    const auto contacts = [&](bool envoye) {
        return data::CreateTable(connection, "Mailingcontact",
                                 "(Envoye = :Envoye) AND (NumeroMailing = :NumeroMailing)",
                                 {Value(envoye), Value(std::int64_t{0})});
    };
    FVueCourrielContact_AEnvoyer = contacts(false);
    FVueCourrielContact_Envoyer = contacts(true);
    ConnecteGrille(TGrilleConfiguration::gcMailing, {}, "Mailing", "CadreCourriel");
    const auto grille = [&](data::TQDTable& liste, const char* champs, const char* reglages, QWidget* page) {
        auto cadre = std::make_unique<TCadreGrille_ArDeLaFC>(Base, page);
        cadre->SetConfiguration(TGrilleConfiguration::gcMailingContact);
        cadre->SetChampsInitiaux(champs);
        cadre->SetExportDirDefault(Base->Fichiers().CheminExportDefault());
        cadre->Connect("Mailingcontact", &liste, reglages, false);
        // Position 0 puts the grid above the button row that CreePages already added, and the
        // stretch of 1 gives it the free height. The cast requires the page to keep a vertical box
        // layout.
        static_cast<QVBoxLayout*>(page->layout())->insertWidget(0, cadre.get(), 1);
        return cadre;
    };
    FCadreGrille_AEnvoyer = grille(*FVueCourrielContact_AEnvoyer, "Courriel,Adresse",
                                   "CadreCourrielContactAEnvoyer", pageAEnvoyer_);
    FCadreGrille_Envoyer = grille(*FVueCourrielContact_Envoyer, "Courriel,Adresse,DateEnvoi",
                                  "CadreCourrielContactEnvoyer", pageEnvoye_);
    FCadreGrille->SetExportDirDefault(Base->Fichiers().CheminExportDefault());
    FEditorModified = false;
    Pages()->setCurrentIndex(kInformations);
    // These pages are disabled themselves, not through the tab control: ActionUpdate may enable
    // the control again, but a child disabled on its own stays disabled in Qt. The contact pages
    // remain usable for consultation.
    if (!Base->Autorisations().Droits().DroitsFichier.Contains(data::TDroitFichier::dfEdition)) {
        pageInformations_->setEnabled(false);
        pageTexte_->setEnabled(false);
    }
    SetConnecter(true);
    show();
    // The screen opens on the last row of the list. VueAfterScroll is then called directly, so the
    // pages are filled whether or not the move raised a scroll.
    Table()->Last();
    VueAfterScroll();
    ActionUpdate();
}

// Gives 0 when there is no table or the row has no ID. The methods that read the body or add files
// and addresses take 0 as "no saved mailing" and do nothing with the base.
data::TID TCadreMailingDetail::Numero() const
{
    // the base keeps the number equal to the ID; a row just posted holds its ID before its number
    return Table() != nullptr ? Table()->FieldValue("ID").ToInt64Or(0) : 0;
}

// Refills the pages from the current row. It runs on scroll and is also called directly after a
// refresh, an append or a cancel. While the table's controls are disabled it does nothing, so a
// bulk move does not trigger reads for the rows passed.
void TCadreMailingDetail::VueAfterScroll()
{
    auto* table = Table();
    if (!Connecter() || table == nullptr || table->ControlsDisabled()) {
        return;
    }
    // An appended row counts as a row even in a list that was empty. Without any row the type and
    // the number sent are left blank, rather than showing the text for type -1 and a 0.
    const bool ligne = !table->IsEmpty() || EnSaisie();
    TexteTypMailing->setText(
        ligne ? ToQString(exchange::TexteTypeMailing(
                    static_cast<std::int32_t>(table->FieldValue("TypeMailing").ToInt64Or(-1)),
                    table->FieldValue("MailingPersonnalise").ToBooleanOr(false)))
              : QString());
    DateCreation->setText(ToQString(Date(table->FieldValue("DateCreation"))));
    DateDernierEnvoi->setText(ToQString(Date(table->FieldValue("DateDernierEnvoi"))));
    nombreenvoicourriel->setText(
        ligne ? QString::number(table->FieldValue("NombreEnvoiCourriel").ToInt64Or(0)) : QString());
    FiltreContacts();
    // Reading the body is put off until its page is shown; otherwise ChangePage loads it when the
    // user gets there.
    if (Pages()->currentIndex() == kTexte) {
        ChargeCorps();
    }
    DessineFichiers();
}

// Rebuilds the list from the field Fichiersjoints, one name per line, and asks the base whether
// each file is stored and how large it is. It reads the field and not the base row, so names just
// added to a row in edit show at once.
void TCadreMailingDetail::DessineFichiers()
{
    ListeFichier->clear();
    const data::TID numero = Numero();
    const std::string joints = Table()->FieldValue("Fichiersjoints").ToTextOr("");
    std::size_t debut = 0;
    // With "a.pdf\r\nb.txt", the first pass finds the line feed at 6, takes "a.pdf" plus the
    // carriage return, trims it and moves to 7. The second finds none, takes the rest and sets
    // debut to 12, the size, which ends the loop.
    while (debut < joints.size()) {
        const auto fin = joints.find('\n', debut);
        // When no line feed is left, fin is npos and the length passed is far larger than the
        // text; substr stops at the end of the string.
        const std::string nom = foundation::Trim(joints.substr(debut, fin - debut));
        debut = fin == std::string::npos ? joints.size() : fin + 1;
        if (nom.empty()) {
            continue;
        }
        double taille = 0;
        // A row without a number cannot have stored files, so the base is not asked and the name
        // is shown as missing.
        const bool existe =
            numero != 0 && data::TSQLFichierTexte::FileExists(Base()->RestClient(),
                                                              exchange::NomPieceJointe(numero, nom), taille);
        // The size is cut to a whole number, 12.9 giving "12 Ko". This text is only display; the
        // plain name is kept under kRoleNom for the code that compares or deletes.
        auto* item = new QListWidgetItem(
            ToQString(nom + " (" + std::to_string(static_cast<long long>(taille)) + " Ko)"), ListeFichier);
        item->setData(kRoleNom, ToQString(nom));
        item->setData(Qt::UserRole, existe);
    }
}

// Points both contact views at the current mailing and runs them again. A row being inserted asks
// for number 0, so the contacts of the mailing selected before it do not stay on show.
void TCadreMailingDetail::FiltreContacts()
{
    const data::TID numero = EnInsertion() ? 0 : Numero();
    for (auto* table : {FVueCourrielContact_AEnvoyer.get(), FVueCourrielContact_Envoyer.get()}) {
        if (table == nullptr) {
            continue;
        }
        // The parameter has to be set before the refresh, which is what runs the query with the
        // new number.
        table->ParamByName("NumeroMailing").Value = Value(std::int64_t{numero});
        table->Refresh();
    }
}

// Replaces the editor's content with the stored body of the current mailing. It does nothing while
// a row is in edit, since it would overwrite the text being typed; callers that need the stored
// body therefore call it before Edit or Append.
void TCadreMailingDetail::ChargeCorps()
{
    auto* table = Table();
    if (EnSaisie() || table->ControlsDisabled()) {
        return;
    }
    // Clearing and filling raise textChanged; without this flag EditeurModifie would put the
    // mailing in edit just for being displayed. The guard lowers it again even if the reading
    // fails.
    FUpdating = true;
    const foundation::ScopeGuard fin([this] { FUpdating = false; });
    RichView1->clear();
    if (const data::TID numero = Numero(); numero != 0) {
        ChargeCorpsMailing(Base()->RestClient(), numero, *RichView1->document());
        TfrmRVSimpleEditor::AddDataPictures(*RichView1->document());
    }
    // The editor now matches what is stored, so the next save need not write the body unless it is
    // changed.
    FEditorModified = false;
}

// Reads what the page entered needs. Choosing the text page loads the body and then opens the
// separate editor at once, without a click on "Editer". Page changes made before the screen is
// connected are ignored.
void TCadreMailingDetail::ChangePage(int index)
{
    if (!Connecter()) {
        return;
    }
    Action("TCadreMailingDetail.PageControl1Change", [&] {
        if (index == kTexte) {
            ChargeCorps();
            ActionRichviewEdit();
        } else if (index == kAEnvoyer || index == kEnvoye) {
            FiltreContacts();
        }
    });
}

// Marks the body as changed and makes sure a row is in edit to receive it. In an empty list that
// means starting a new mailing; ActionNouveau then asks nothing and leaves the text just typed in
// place.
void TCadreMailingDetail::EditeurModifie()
{
    if (FUpdating || !Connecter()) {
        return;
    }
    // Set before the row is opened, because ActionNouveau sets it itself only when the list
    // already had rows.
    FEditorModified = true;
    if (!EnSaisie()) {
        if (Table()->IsEmpty()) {
            ActionNouveau();
        } else {
            Table()->Edit();
        }
    }
}

bool TCadreMailingDetail::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == RichView1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ActionRichviewEdit();
        // The event is consumed, so the text control does not also select the word under the
        // double-click.
        return true;
    }
    return TCadreTableDetail::eventFilter(watched, event);
}

// Opens the separate editor on the text. Only an accepted edit goes through EditeurModifie;
// closing without accepting leaves the mailing out of edit.
void TCadreMailingDetail::ActionRichviewEdit()
{
    if (!Connecter() || FUpdating) {
        return;
    }
    if (TfrmRVSimpleEditor::Edit(this, RichView1)) {
        EditeurModifie();
    }
}

void TCadreMailingDetail::EditeMailing()
{
    if (!EnSaisie()) {
        Table()->Edit();
    }
}

// Starts a new row, optionally from the selected mailing. What is taken over (sender, body, ID to
// go back to) has to be read before Append, after which the fields belong to the new row.
void TCadreMailingDetail::ActionNouveau()
{
    Action("TCadreMailingDetail.ActionNouveauExecute", [this] {
        auto& table = *Table();
        Pages()->setCurrentIndex(kInformations);
        std::string expediteur;
        if (!table.IsEmpty()) {
            const Answer reponse =
                Demande("Voulez-vous reprendre le texte du mailing actuellement sélectionné ?",
                        {Button::Yes, Button::No, Button::Cancel});
            // Cancelling, or closing the question, leaves before the table or the text is touched.
            if (reponse != Answer::Yes && reponse != Answer::No) {
                return;
            }
            if (reponse == Answer::Yes) {
                // This has to run while the row is still only browsed: after Append, ChargeCorps
                // would return without loading. The text then stays in the editor and becomes that
                // of the new mailing.
                ChargeCorps();
            } else {
                // Clearing under FUpdating keeps the change from being taken for typing, which
                // would put the old mailing in edit.
                FUpdating = true;
                const foundation::ScopeGuard fin([this] { FUpdating = false; });
                RichView1->clear();
            }
            // Whether copied or cleared, the text is not stored under the new mailing yet.
            // ChargeCorps has just lowered the flag, so it is raised here to have Enregistre write
            // the body under the new number.
            FEditorModified = true;
            expediteur = table.FieldValue("Expediteur").ToTextOr("");
            // Kept for Annuler: abandoning a new mailing started from number 12 brings the list
            // back to 12. Enregistre drops it once the save is committed.
            FLastCourrier = table.FieldValue("ID").ToInt64Or(0);
        }
        table.Append();
        table.SetFieldValue("Expediteur", Value(expediteur));
        table.SetFieldValue("DateCreation", Value(MaintenantSansMs()));
        table.SetFieldValue("NombreEnvoiCourriel", Value(std::int64_t{0}));
        table.SetFieldValue("TypeMailing", Value(std::int64_t{2}));
        table.SetFieldValue("MailingPersonnalise", Value(false));
        VueAfterScroll();
        Pages()->setCurrentIndex(kInformations);
    });
}

// A subject made only of spaces counts as missing. The border and the tooltip are updated in both
// outcomes, so correcting the field removes the mark; the dialog appears only when avecMessage is
// true.
bool TCadreMailingDetail::ValideSujet(bool avecMessage)
{
    const bool valide = !foundation::Trim(Table()->FieldValue("Sujet").ToTextOr("")).empty();
    DBSujet->setStyleSheet(valide ? QString() : QStringLiteral("border: 1px solid red;"));
    DBSujet->setToolTip(valide ? QString() : QStringLiteral("Merci de saisir le sujet du mail"));
    if (!valide && avecMessage) {
        Message("Le sujet du mailing est obligatoire : merci de le saisir", DialogType::Warning);
    }
    return valide;
}

// Works as ValideSujet does, on the sender: the address must be present and well formed once
// trimmed. Only its form is tested here; the right to send with it is asked in ActionEnvoyerEmail.
bool TCadreMailingDetail::ValideExpediteur(bool avecMessage)
{
    const std::string expediteur = foundation::Trim(Table()->FieldValue("Expediteur").ToTextOr(""));
    const bool valide = !expediteur.empty() && foundation::IsEmailAddress(expediteur);
    DBExpediteur->setStyleSheet(valide ? QString() : QStringLiteral("border: 1px solid red;"));
    DBExpediteur->setToolTip(valide ? QString() : QStringLiteral("L'email de l'expéditeur n'est pas valide"));
    if (!valide && avecMessage) {
        Message("L'email de l'expéditeur n'est pas valide", DialogType::Warning);
    }
    return valide;
}

// Checks, then writes the row and its body. It returns true only after the commit; false means
// there was nothing in edit or a check refused, and a failure of the base comes out as an
// exception.
bool TCadreMailingDetail::Enregistre()
{
    if (!EnSaisie()) {
        return false;
    }
    // The second check is not reached when the first fails, so with both fields wrong the user
    // gets one message at a time, the subject first.
    if (!ValideSujet(true) || !ValideExpediteur(true)) {
        return false;
    }
    if (RichView1->document()->isEmpty()) {
        Message("Le texte du mailing est obligatoire : merci de le saisir avant validation",
                DialogType::Warning);
        return false;
    }
    // the mailing and its body are one write: a body that cannot be saved keeps the row unsaved
    data::TScopedTransaction transaction(Base()->RestClient());
    // The row goes first because the body is stored under its number, which a new mailing only has
    // once posted.
    Table()->Post();
    if (FEditorModified) {
        // The live document is handed to the save; a change raised on it at that point must not
        // put the row just posted back in edit.
        FUpdating = true;
        const foundation::ScopeGuard fin([this] { FUpdating = false; });
        SauveCorpsMailing(Base()->RestClient(), Numero(), *RichView1->document());
    }
    transaction.Commit();
    // Lowered only after the commit: if the save fails, the flags still say that the body is
    // unwritten and which mailing to go back to.
    FEditorModified = false;
    FLastCourrier.reset();
    return true;
}

// Reads the list again only when no row is being typed, so a save refused by a check leaves the
// user's entry as it is.
void TCadreMailingDetail::Rafraichit()
{
    auto& table = *Table();
    if (!table.ControlsDisabled() && table.State() == data::TDataSetState::dsBrowse) {
        table.Refresh();
        VueAfterScroll();
    }
}

// Runs Enregistre under the shared handler wrapper. The result starts false, so a save that threw
// inside the wrapper is not reported as done; ActionAjouterFichier relies on it to stop.
bool TCadreMailingDetail::Valider()
{
    bool valide = false;
    Action("TCadreMailingDetail.ActionValiderExecute", [this, &valide] {
        // the list is read again however the saving ends
        try {
            valide = Enregistre();
        } catch (...) {
            Rafraichit();
            // The failure is passed on after the refresh, so the wrapper still learns of it.
            throw;
        }
        Rafraichit();
    });
    return valide;
}

// Drops the pending edit and shows the stored mailing again. The cancel comes first because
// ChargeCorps refuses to load while a row is in edit.
void TCadreMailingDetail::Annuler()
{
    Action("TCadreMailingDetail.ActionAnnulerExecute", [this] {
        auto& table = *Table();
        if (EnSaisie()) {
            table.Cancel();
        }
        FEditorModified = false;
        // Set only when a new mailing was started from another one; the list goes back to that
        // one, and the value is used once.
        if (FLastCourrier) {
            table.Locate("ID", {Value(*FLastCourrier)});
            FLastCourrier.reset();
        }
        // Run without a message, the two checks bring the tooltips in line with the row now shown;
        // the red borders they may set are taken off just after, since the user is no longer
        // typing.
        ValideSujet(false);
        ValideExpediteur(false);
        DBSujet->setStyleSheet({});
        DBExpediteur->setStyleSheet({});
        Pages()->setCurrentIndex(kInformations);
        VueAfterScroll();
        // The page shown is now "Informations", on which VueAfterScroll does not load the body;
        // without this call the abandoned text would stay in the editor.
        ChargeCorps();
    });
}

void TCadreMailingDetail::ActionSupprimer()
{
    Action("TCadreMailingDetail.ActionSupprimerExecute", [this] {
        // The conditions are worked out again at the moment of running, so the deletion does not
        // depend on the button's state being up to date.
        if (!Actions().Effacer) {
            return;
        }
        if (Demande("Êtes vous sûr de vouloir supprimer ce mailing ?\r\nAttention, vous ne pourrez pas le "
                    "restaurer si vous confirmez.") != Answer::Yes) {
            return;
        }
        // The deletion goes through the base and not through the table, hence the refresh of the
        // list and the refill of the pages after it.
        exchange::SupprimeMailing(Base()->RestClient(), Table()->FieldValue("ID").ToInt64Or(0));
        Table()->Refresh();
        VueAfterScroll();
    });
}

// Stores a chosen file under the mailing and adds its name to the row. A pending edit is saved
// first, because the storage folder is derived from the mailing's number, which a new row does not
// have yet.
void TCadreMailingDetail::ActionAjouterFichier()
{
    if (EnSaisie() && !Valider()) {
        return;
    }
    Action("TCadreMailingDetail.ActionAjouterFichierExecute", [this] {
        const data::TID numero = Numero();
        if (numero == 0) {
            return;
        }
        const auto chemin =
            foundation::Interaction().ChooseFile({.mode = foundation::FileChoiceRequest::Mode::Open,
                                                  .title = {},
                                                  .filter = "Tous fichiers |*.*",
                                                  .initialFolder = {},
                                                  .defaultName = {}});
        if (!chemin) {
            return;
        }
        const std::string nom = QFileInfo(ToQString(*chemin)).fileName().toStdString();
        // The name serves both as a line of Fichiersjoints and in the stored file's name, so it is
        // checked before anything is written; an empty result means accepted.
        if (const std::string erreur = exchange::ErreurNomPieceJointe(nom); !erreur.empty()) {
            Message(erreur, DialogType::Warning);
            return;
        }
        std::vector<std::string> noms;
        for (int i = 0; i < ListeFichier->count(); ++i) {
            noms.push_back(ListeFichier->item(i)->data(kRoleNom).toString().toStdString());
        }
        // A name already attached ends the action before the upload: the list gets no duplicate
        // and the stored file is not replaced.
        if (std::find(noms.begin(), noms.end(), nom) != noms.end()) {
            return;
        }
        noms.push_back(nom);
        std::string texte;
        for (const auto& n : noms) {
            texte += (texte.empty() ? "" : "\r\n") + n;
        }
        // The file is stored before its name enters the row, so the redraw below finds it and
        // shows its size.
        data::TSQLFichierTexte::LoadFromDD(Base()->RestClient(), *chemin, exchange::DossierMailing(numero));
        // The row is left in edit with the new list of names; it is written when the user
        // validates, or when another file is added.
        EditeMailing();
        Table()->SetFieldValue("Fichiersjoints", Value(texte));
        DessineFichiers();
    });
}

// Deletes the stored file after confirmation, then rebuilds the list of names without it. With
// "a.pdf" and "b.txt", removing the first leaves "b.txt" with no separator. The row stays in edit
// until it is validated.
void TCadreMailingDetail::ActionRetirerFichier()
{
    Action("TCadreMailingDetail.ActionRetirerFichierExecute", [this] {
        auto* item = ListeFichier->currentItem();
        if (item == nullptr) {
            return;
        }
        // The plain name is read from its role, since the displayed text also carries the size and
        // would match no stored file.
        const std::string nom = item->data(kRoleNom).toString().toStdString();
        if (Demande("Retirer le fichier \"" + nom + "\" ?") != Answer::Yes) {
            return;
        }
        data::TSQLFichierTexte::RemoveFile(Base()->RestClient(), exchange::NomPieceJointe(Numero(), nom));
        std::string texte;
        for (int i = 0; i < ListeFichier->count(); ++i) {
            const std::string autre = ListeFichier->item(i)->data(kRoleNom).toString().toStdString();
            if (autre != nom) {
                texte += (texte.empty() ? "" : "\r\n") + autre;
            }
        }
        EditeMailing();
        Table()->SetFieldValue("Fichiersjoints", Value(texte));
        DessineFichiers();
    });
}

// The counters are recomputed in the base, past the table, so the row is read again to show them.
// That reading is skipped while a row is in edit.
void TCadreMailingDetail::MetAJourCompteurs()
{
    data::TSQLMailing::MetAjourInfoGenerique(Base()->RestClient(), Numero());
    if (!EnSaisie()) {
        Table()->Refresh();
        VueAfterScroll();
    }
}

// Adds a single address by hand to the contacts of a saved mailing; a row still being inserted has
// no number to attach it to. The contact is written at once, without putting the mailing in edit.
void TCadreMailingDetail::ActionAjouterEmail()
{
    Action("TCadreMailingDetail.ActionAjouterEmailExecute", [this] {
        const data::TID numero = Numero();
        if (numero == 0 || EnInsertion()) {
            return;
        }
        const auto saisi = foundation::Interaction().InputBox(
            {.caption = "Ajout Email ", .prompt = "Saissisez un email", .defaultValue = {}});
        if (!saisi) {
            return;
        }
        const std::string email = foundation::Trim(*saisi);
        if (foundation::IsEmailAddress(email)) {
            // A false result is told to the user as an address that this mailing was already sent
            // to.
            if (!exchange::AjouteContactMailing(Base()->RestClient(), Base()->SecteurCourant(), numero, {},
                                                {}, email, {})) {
                Message("Cet email a déjà fait l'objet d'un envoi");
            }
            FVueCourrielContact_AEnvoyer->Refresh();
        } else {
            Message(*saisi + " : Email non conforme", DialogType::Warning);
        }
        MetAJourCompteurs();
    });
}

// Deletes the selected contacts one by one through the base, then refreshes the view and the
// mailing's counters, which depend on the rows left.
void TCadreMailingDetail::ActionEffaceContact()
{
    Action("TCadreMailingDetail.ActionEffaceContactExecute", [this] {
        // Disabled before the deletions so that a second click cannot start them again on the same
        // selection; ActionUpdate sets it from the remaining contacts.
        BEffaceContact->setEnabled(false);
        auto& rest = Base()->RestClient();
        for (const auto& id : FCadreGrille_AEnvoyer->GetSelectedId()) {
            rest.Delete(data::TSQLMailingcontact::StaticClass(), id.ToInt64Or(0));
        }
        FVueCourrielContact_AEnvoyer->Refresh();
        MetAJourCompteurs();
    });
}

// Puts contacts already handled back among those to send. Nothing is mailed here: clearing Envoye
// moves the row from one view to the other, and the next sending picks it up.
void TCadreMailingDetail::ActionRenvoyerContact()
{
    Action("TCadreMailingDetail.ActionRenvoyerContactExecute", [this] {
        auto& rest = Base()->RestClient();
        for (const auto& id : FCadreGrille_Envoyer->GetSelectedId()) {
            data::TSQLMailingcontact contact;
            // A contact no longer in the base is skipped. For the others only Envoye is written,
            // which leaves the remaining fields as stored.
            if (rest.Retrieve(id.ToInt64Or(0), contact)) {
                contact.Envoye = false;
                rest.Update(contact, {"Envoye"});
            }
        }
        FVueCourrielContact_AEnvoyer->Refresh();
        FVueCourrielContact_Envoyer->Refresh();
        MetAJourCompteurs();
    });
}

// Prepares the mailing and asks the remote service to send it; the messages do not leave from
// here. The questions and permission checks come before the first write, so giving up at any of
// them changes nothing.
void TCadreMailingDetail::ActionEnvoyerEmail(bool Test)
{
    Action("TCadreMailingDetail.ActionEnvoyerEmailExecute", [this, Test] {
        const ActionsMailing a = Actions();
        if (Test ? !a.EnvoyerTest : !a.Envoyer) {
            return;
        }
        auto& table = *Table();
        // The permission to use a sender address belongs to the full base class and not to the
        // interface the screen holds, hence the cast and the explicit failure when it does not
        // apply.
        auto* base = dynamic_cast<session::TBase*>(Base());
        if (base == nullptr) {
            throw ECadreMailingDetailException("Envoi impossible : la base n'est pas ouverte");
        }
        if (!base->AutoriseUtilisationAliasPourMailing(table.FieldValue("Expediteur").ToTextOr(""))) {
            return;
        }
        const data::TID numero = Numero();
        auto& rest = Base()->RestClient();
        if (!Test) {
            const auto nombre = table.FieldValue("NbCourrielEnCoursEnvoi").ToInt64Or(0);
            // The figure asked about is the counter stored on the row. A test skips both this
            // question and the choice of a time, and is requested for now.
            if (Demande("Vous vous apprêtez à envoyer " + std::to_string(nombre) +
                        " emails. Souhaitez-vous continuer ?") != Answer::Yes) {
                return;
            }
        }
        foundation::TDateTime quand = foundation::Now();
        if (!Test && !TDialoguePickDateTime::GetDateTime(this, quand)) {
            return;
        }
        // The HTML is built from the editor, which may not hold this mailing's text if its page
        // was never opened. The load must precede Edit, after which it would do nothing.
        ChargeCorps();
        // The contacts not yet marked as sent are counted afresh from the base, and that count
        // replaces the row's counter.
        const auto enAttente = rest.RetrieveRows<data::TSQLMailingcontact>(
            "(NumeroMailing=?) AND (Envoye=?)", {Value(std::int64_t{numero}), Value(false)});
        table.Edit();
        table.SetFieldValue("DateDernierEnvoi", Value(foundation::Now()));
        table.SetFieldValue("NbCourrielEnCoursEnvoi", Value(static_cast<std::int64_t>(enAttente.size())));
        table.Post();
        data::TSQLFichierTexte::AddOrUpdateFileContent(rest, exchange::NomCorpsHTML(numero),
                                                       CorpsHTMLAvecImages(*RichView1->document()),
                                                       data::TVFormat::tvInconnu0);
        data::TSQLFichierTexte::AddOrUpdateFileContent(rest, exchange::NomCorpsTXT(numero), std::string(),
                                                       data::TVFormat::tvInconnu0);
        table.Refresh();
        VueAfterScroll();
        const std::string suid =
            data::TSQLConfig::GetValue(rest, "Base.SUID", Value(std::string())).ToTextOr("");
        // Called last, once the row and both body files are stored, so the service is never asked
        // for a mailing whose content is not yet written. It answers with an error text, empty
        // when the request was accepted.
        const std::string erreur =
            Base()->Services().Add_MailingArDeLa(suid, numero, quand, *Base()->Utilisateur(), Test);
        if (!erreur.empty()) {
            Message("La demande d'envoi de votre mailing n'a pas pu être enregistré par notre serveur ...\r\n"
                    "CONTACTEZ L'ASSISTANCE sur " +
                        session::TBase::Reglages().AdresseAssistance + "\r\n( ERREUR = \"" + erreur + "\")",
                    DialogType::Error);
        } else if (Test) {
            Message("La demande d'envoi de mail test à été enregistré par notre serveur\r\n"
                    "Elle sera traité dans les minutes à venir");
        } else {
            Message(
                "La demande d'envoi de votre mailing à été enregistrée par notre serveur\r\n"
                "Elle sera traitée dans les minutes à venir (ou à l'heure indiquée)\r\n"
                "Aprés l'heure d'envoi PLUS QUELQUES MINUTES vous pourrez REVENIR dans cet écran pour "
                "vérifier les éventuelles erreurs\r\n"
                "le nouveau suivi du rendu des mails approfondi est actuellement désactivé, il sera remis "
                "en service dès que possible");
        }
        FVueCourrielContact_AEnvoyer->Refresh();
        FVueCourrielContact_Envoyer->Refresh();
    });
}

// Prints letters or, with Etiquette, labels, then dates the mailing. It needs a saved row, and
// refuses while one is in edit.
void TCadreMailingDetail::ActionEnvoyerCourrier(bool Etiquette)
{
    Action("TCadreMailingDetail.ActionEnvoyerCourrierExecute", [this, Etiquette] {
        if (EnSaisie() || Table()->IsEmpty()) {
            return;
        }
        auto& table = *Table();
        const data::TID numero = Numero();
        // the print is recorded whatever the report does
        const auto date = [this, &table, numero] {
            if (EnSaisie()) {
                return;
            }
            // marking the letters sent rewrote the mailing's counters in the base: the row is read
            // again before its date is written, or its save would be taken for another user's
            table.Refresh();
            // The refresh may leave the list on another row; going back to the number printed
            // makes sure the date is written on that mailing.
            table.Locate("ID", {Value(numero)});
            table.Edit();
            table.SetFieldValue("DateDernierEnvoi", Value(MaintenantSansMs()));
            table.Post();
            FVueCourrielContact_AEnvoyer->Refresh();
            FVueCourrielContact_Envoyer->Refresh();
            VueAfterScroll();
        };
        // The date is written on both paths, and a report failure is thrown again afterwards so
        // that the wrapper still receives it.
        try {
            Imprime(Etiquette, numero);
        } catch (...) {
            date();
            throw;
        }
        date();
    });
}

// Finds the default report for letters or labels, loads it with the mailing's contacts and
// previews it. Marking the contacts as sent is a separate step, done only if the user says so
// after the preview.
void TCadreMailingDetail::Imprime(bool Etiquette, data::TID numero)
{
    auto* reference = Base()->BaseParametrageServeur();
    std::string fichier = reference != nullptr
                              ? reference->GetEtatDefaut(static_cast<std::int32_t>(
                                    Etiquette ? foundation::TEtatDefaut::C_DEFAUT_ETAT_MAILING_Etiquette
                                              : foundation::TEtatDefaut::C_DEFAUT_ETAT_MAILING))
                              : std::string();
    std::unique_ptr<foundation::TFileProvider> provider;
    std::unique_ptr<foundation::TFileProvider> templates;
    // Turns the configured name into a file and the providers to read it with; when it cannot, the
    // user is told and no report is loaded.
    if (!session::ExpandCodeFileName(Base()->Etats(), fichier, provider, templates)) {
        Message("Etat introuvable : contactez l'assistance", DialogType::Warning);
        return;
    }
    auto& report = Base()->Etats().Report();
    // The report object belongs to the base and is shared, so what an earlier print left in it is
    // reset before this one is loaded.
    report.SetFilter({});
    report.SetReportCharge(false);
    report.LoadFromFileProvider(provider.get(), templates.get(), true, fichier);
    const auto destinataires = exchange::TableMailingContact(Base()->RestClient(), numero);
    report.SetUserDataSet("TableMailingContact", destinataires.get());
    // Declared after the contact table, this guard runs before the table is freed, so the shared
    // report does not keep a pointer to it, even when the preview throws.
    const foundation::ScopeGuard rendu([&report] { report.SetUserDataSet("TableMailingContact", nullptr); });
    report.SetVariableValue("NumMailing", Value(std::int64_t{numero}));
    report.SetWhereRequete("Mailing", "ID=" + std::to_string(numero));
    report.Preview(true);
    if (Demande("Marquer ces lettres comme envoyées ?") == Answer::Yes) {
        exchange::MarqueCourriersEnvoyes(Base()->RestClient(), numero, MaintenantSansMs());
    }
}

// Gathers the user's rights, the state of the row and the contents of the views for
// CalculeActionsMailing. It is used for enabling the buttons and again by the handlers that
// recheck before acting. Without a table or a base it returns the default set.
ActionsMailing TCadreMailingDetail::Actions() const
{
    const auto* table = Table();
    if (table == nullptr || Base() == nullptr) {
        return {};
    }
    const auto& droits = Base()->Autorisations().Droits().DroitsFichier;
    const FaitsMailing faits{
        .Ajout = droits.Contains(data::TDroitFichier::dfAjout),
        .Edition = droits.Contains(data::TDroitFichier::dfEdition),
        .Suppression = droits.Contains(data::TDroitFichier::dfSuppression),
        .EnSaisie = EnSaisie(),
        .Mailings = table->Active() && table->RecordCount() > 0,
        .AEnvoyer = FVueCourrielContact_AEnvoyer && FVueCourrielContact_AEnvoyer->RecordCount() > 0,
        .Envoyes = FVueCourrielContact_Envoyer && FVueCourrielContact_Envoyer->RecordCount() > 0,
        .FichierChoisi = ListeFichier->count() > 0 && ListeFichier->currentItem() != nullptr,
    };
    return CalculeActionsMailing(faits);
}

// Applies the computed state to actions, buttons, list and pages.
void TCadreMailingDetail::ActionUpdate()
{
    if (!Connecter() || Table() == nullptr) {
        return;
    }
    const auto a = Actions();
    ActionNouveau_->setEnabled(a.Nouveau);
    ActionValider->setEnabled(a.Valider);
    // Cancelling shares the flag of validating: both make sense only while a row is in edit.
    ActionAnnuler->setEnabled(a.Valider);
    ActionEffacer_->setEnabled(a.Effacer);
    ActionEnvoyer_->setEnabled(a.Envoyer);
    ActionEnvoyerTest_->setEnabled(a.EnvoyerTest);
    ActionImprimer_->setEnabled(a.Imprimer);
    ActionEtiquette_->setEnabled(true);
    // Files and addresses hang on the mailing's number, so on top of the right the row must not be
    // one still being inserted.
    BAjouterFichier->setEnabled(a.AjouterFichier && !EnInsertion());
    BAjouterEmail->setEnabled(a.AjouterFichier && !EnInsertion());
    BRetirerFichier->setEnabled(a.RetirerFichier);
    BEffaceContact->setEnabled(a.EffaceContact);
    BRenvoyer->setEnabled(a.Renvoyer);
    FCadreGrille->setEnabled(a.Grille);
    Pages()->setEnabled(a.Pages);
}

// Hands the closing to FermeTable, with the release of what Connect added for this screen. The
// grids go before the views whose addresses they hold, and the mailing to go back to is forgotten
// because its ID means nothing in another base.
void TCadreMailingDetail::DeConnect(bool Forcee)
{
    FermeTable(Forcee, [this] {
        FCadreGrille_AEnvoyer.reset();
        FCadreGrille_Envoyer.reset();
        FVueCourrielContact_AEnvoyer.reset();
        FVueCourrielContact_Envoyer.reset();
        FLastCourrier.reset();
    });
}

// Registers the screen under number 15 with a function that makes it; no screen is built until the
// factory calls that function.
void RegisterCadreMailingDetail(FabriqueCadres& fabrique)
{
    fabrique.Enregistre(15, [](QWidget* owner) { return std::make_unique<TCadreMailingDetail>(owner); });
}

} // namespace ardela::ui
