/*
 * Shows the findings stored in LogGeneration as a tree of messages and, below it, the records
 * behind the selected node. Charge, run by the constructor, groups the findings by level and
 * category and keeps on each message node what the later steps need. A change of current node runs
 * Selection, which refills fListeErreur through AjouteLignes and puts a new grid over it. A double
 * click on a grid row hands the row's record and the node's action to TActionCorrective, which
 * posts a message to the top-level window or opens a wizard; one on a tree node opens its help
 * link.
 */
#include "ui/accounting/log_generation_frame.h"

#include "accounting/generation/niveau_messages.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/datasets/qd_custom_dataset.h"
#include "data/model/records_accounting.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"
#include "session/roles/role_comptable.h"
#include "ui/accounting/assistante_efface_compte.h"
#include "ui/foundation/qt_text.h"
#include "ui/foundation/run_handler.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/shell/messages_ecran.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ardela::ui {

namespace {

using foundation::TNiveauErreur;
using foundation::Value;

// The category of the tests' summary. The queries below write it as a literal 7 and NomCategorie
// has its caption at index 7, so a change here must reach them too.
constexpr std::int64_t kResumeTest = 7;

// What a message node keeps of its finding.
enum Role {
    // Qt keeps the values below UserRole for its own roles. Level and category nodes set none of
    // these, so reading one there gives 0 or an empty text, which is how AjouteLignes tells them
    // from messages.
    RoleTest = Qt::UserRole,
    RoleTable,
    RoleAction,
    RoleResultat,
    RoleAide,
};

// The concerned rows of a table: its number, label and sector columns, its order.
struct TableConcernee {
    // Reference is both the key compared with the finding's table name and the name put in the
    // FROM clause. The other texts are pasted into the query as SQL expressions, so a literal such
    // as 0 or a concatenation serves as well as a column name.
    const char* Reference;
    const char* Numero;
    const char* Libelle;
    const char* Secteur;
    const char* Ordre;
};
// A finding on a table that is not listed here shows no rows under its message; supporting one
// more table takes only a new entry.
constexpr TableConcernee kTables[] = {
    {"Saisie", "NumeroPiece", "Libelle", "Secteur", "Numero"},
    {"Personne", "''", "Titre || ' ' || Prenom || ' ' || Nom", "Secteur", "Nom"},
    {"Multiligne", "NumeroPiece", "Libelle", "Secteur", "NumeroPiece"},
    {"plancomptableofficieluser", "Numero", "Intitule", "0", "Numero"},
    {"plancomptableofficiel", "Numero", "Intitule", "0", "Numero"},
    {"plancomptableinterne", "Numero", "Intitule", "0", "Numero"},
};

// The account of a row of the official chart or of a user's copy of it; empty for another table.
std::string NumeroCompteDe(session::IBaseComptable& Base, std::int64_t ID, const std::string& Table)
{
    // Each chart has its own record type, so the table name decides how ID is read. A row that is
    // not found gives the same empty text as another table, and the caller then opens no wizard.
    if (foundation::SameText(Table, "plancomptableofficiel")) {
        data::TSQLPlanComptableOfficiel compte;
        return Base.RestClient().Retrieve(ID, compte) ? std::string(compte.Numero) : std::string();
    }
    if (foundation::SameText(Table, "plancomptableofficieluser")) {
        data::TSQLPlanComptableOfficielUser compte;
        return Base.RestClient().Retrieve(ID, compte) ? std::string(compte.Numero) : std::string();
    }
    return {};
}

} // namespace

// True comes only from the account wizard's own result. The "view" actions return false because
// they merely queue a message: the window handles it later, once control is back in the event
// loop.
bool TActionCorrective::Execute(QWidget* owner, session::IBaseComptable& Base, foundation::TTypeAction Action,
                                std::int64_t ID, const std::string& Table)
{
    using A = foundation::TTypeAction;
    // postEvent takes ownership of the event, which must therefore be allocated with new and not
    // deleted here. The message goes to the top-level window that holds owner, not to owner
    // itself.
    const auto poste = [owner](int message, std::int64_t wParam, std::int64_t lParam) {
        QCoreApplication::postEvent(owner->window(), new MessageEcran(message, wParam, lParam));
    };
    switch (Action) {
    case A::taViewSaisie: {
        data::TSQLSaisie saisie;
        // The entry is read first because the message also carries its Origine; when the entry no
        // longer exists nothing is posted.
        if (Base.RestClient().Retrieve(ID, saisie)) {
            poste(kMsgVoirSaisie, static_cast<std::int64_t>(saisie.Origine), ID);
        }
        return false;
    }
    case A::taViewPersonne:
        // The place of the ID depends on the message: first value for a person or a family, second
        // for an entry or a multi-line entry. The receiver must read the same one.
        poste(kMsgVoirPersonne, ID, 0);
        return false;
    case A::taViewFamille:
        poste(kMsgVoirFamille, ID, 0);
        return false;
    case A::taViewMultiligne:
        poste(kMsgVoirMultiligne, 0, ID);
        return false;
    case A::taAssistantResultat:
        poste(kMsgAffectationResultat, 0, 0);
        return false;
    case A::taCorrige47:
        if (foundation::Interaction().MessageDialog(
                {"Les débits et crédits des exercices précédents seront cumuler dans les comptes 672 et "
                 "772.\rVoulez-vous continuer ?",
                 foundation::DialogType::Confirmation, foundation::kButtonsYesNo}) ==
            foundation::Answer::Yes) {
            throw foundation::Error(
                "Fonction de correction non disponible en V9, merci de contacter l'assistance");
        }
        return false;
    case A::taDeleteCompte:
    case A::taReplaceCompte: {
        // the finding names the chart row: the wizard takes its account number
        const std::string numero = NumeroCompteDe(Base, ID, Table);
        return !numero.empty() && TAssistanteEffaceCompteForm::Execute(owner, Base, Action, numero);
    }
    // Here ID is that of an entry, whatever Table says: its ModePaiement and CodeArticle are what
    // the wizard receives. An entry that is not found gives false without opening it.
    case A::taReplaceCompteSaisie: {
        data::TSQLSaisie saisie;
        return Base.RestClient().Retrieve(ID, saisie) &&
               TAssistanteEffaceCompteForm::Execute(owner, Base, saisie.ModePaiement, saisie.CodeArticle);
    }
    // These two have nothing to run. Naming them instead of writing a default lets the compiler
    // point out an action added to the enum and not handled here.
    case A::taNone:
    case A::taViewCompte:
        break;
    }
    return false;
}

// Gives "Autre" for neNone and also for a value outside the enum, since the switch then falls
// through to the end.
std::string NomNiveau(TNiveauErreur Niveau)
{
    switch (Niveau) {
    case TNiveauErreur::neInformation:
        return "Information";
    case TNiveauErreur::neWarning:
        return "Avertissement";
    case TNiveauErreur::neError:
        return "Erreur";
    case TNiveauErreur::neNone:
        break;
    }
    return "Autre";
}

std::string NomCategorie(std::int64_t Categorie)
{
    static const char* const noms[] = {"Inconnu",
                                       "Problème d'imputation sur le plan interne",
                                       "Problème dans les saisies comptables",
                                       "Problème d'imputation sur le plan officiel",
                                       "Problème dans le fichier",
                                       "Problème dans le plan comptable",
                                       "Problème de comptabilité générale",
                                       "Résumé des tests effectués"};
    // The bound must follow the number of captions above, now 8: category 7 gives the last one,
    // while -1 or 12 falls back to "Inconnu".
    return Categorie >= 0 && Categorie < 8 ? noms[Categorie] : noms[0];
}

TLogGenerationFrame::TLogGenerationFrame(session::IBaseComptable& Base, std::vector<Value> Params,
                                         std::string Filtre, QWidget* parent)
    : QWidget(parent), FBase(Base), fParams(std::move(Params)), fFiltre(std::move(Filtre))
{
    setObjectName(QStringLiteral("LogGenerationFrame"));
    auto* colonne = new QVBoxLayout(this);
    TexteIntroduction = new QLabel(this);
    TexteIntroduction->setObjectName(QStringLiteral("TexteIntroduction"));
    TexteIntroduction->setWordWrap(true);
    TexteIntroduction->setText(QStringLiteral(
        "<p>Cet écran présente un ensemble de messages concernant votre comptabilité. Il y a trois types de "
        "messages : <b>Information</b>, <b>Avertissement</b> et <b>Erreur</b>.</p>"
        "<p>Sélectionnez un message pour afficher les saisies en relations</p>"));
    colonne->addWidget(TexteIntroduction);
    LogTree = new QTreeWidget(this);
    LogTree->setObjectName(QStringLiteral("LogTree"));
    LogTree->setHeaderHidden(true);
    LogTree->setWordWrap(true);
    colonne->addWidget(LogTree, 1);
    LMessageValeurs = new QLabel(
        QStringLiteral("Ci-dessous, se trouve la liste des saisies qui ont provoqué le message. Faites un "
                       "double-click sur l'une pour vous rendre directement dans l'écran de saisie."),
        this);
    LMessageValeurs->setObjectName(QStringLiteral("LMessageValeurs"));
    LMessageValeurs->setWordWrap(true);
    LMessageValeurs->hide();
    colonne->addWidget(LMessageValeurs);
    // The list must be open before the signals are connected and Charge runs: Charge sets the
    // current node, which leads straight to Selection, and that reads the list.
    fListeErreur = std::make_unique<data::TQDMemoryTable>();
    fListeErreur->AddFieldDef("Numero", data::TFieldType::ftString, 50);
    fListeErreur->AddFieldDef("Libelle", data::TFieldType::ftString, 200);
    fListeErreur->AddFieldDef("Erreur", data::TFieldType::ftString, 200);
    fListeErreur->AddFieldDef("IdTest", data::TFieldType::ftInteger);
    fListeErreur->AddFieldDef("IdReference", data::TFieldType::ftInteger);
    fListeErreur->AddFieldDef("TableReference", data::TFieldType::ftString, 50);
    fListeErreur->AddFieldDef("Secteur", data::TFieldType::ftInteger);
    fListeErreur->Open();
    connect(LogTree, &QTreeWidget::currentItemChanged, this, Guarded([this] { Selection(); }));
    connect(LogTree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* noeud) { RunHandler([this, noeud] { OuvreAide(noeud); }); });
    Charge();
}

// Left to Qt, the grid would be deleted as a child by the QWidget destructor, which runs after the
// members, fListeErreur among them, are already destroyed.
TLogGenerationFrame::~TLogGenerationFrame()
{
    // the grid goes before the rows it shows
    delete FCadreGrille;
    FCadreGrille = nullptr;
}

void TLogGenerationFrame::OuvreAide(QTreeWidgetItem* Noeud)
{
    // A node without a link, such as a level or a category, yields an empty text here;
    // LienAideOuvrable decides whether what was read is opened.
    const std::string lien =
        Noeud != nullptr ? ToStdString(Noeud->data(0, RoleAide).toString()) : std::string();
    if (accounting::LienAideOuvrable(lien)) {
        foundation::Interaction().OpenUrl(lien);
    }
}

// Adds the rows of this node, then those of its children, so a level or a category lists the rows
// of all the messages under it. A record cited by two of these messages appears twice, each time
// with the other message in "Erreur".
void TLogGenerationFrame::AjouteLignes(QTreeWidgetItem& Noeud)
{
    const std::int64_t test = Noeud.data(0, RoleTest).toLongLong();
    // A finding whose result type is trListIDBool is left out: it lists no rows, and Charge gives
    // its node no hint about a detail either.
    if (test != 0 &&
        Noeud.data(0, RoleResultat).toInt() != static_cast<int>(foundation::TTypeResultat::trListIDBool)) {
        // The test comes first and the filter's parameters after it, in the order in which their
        // markers stand in the query; moving fFiltre ahead of :Id would require swapping them
        // here.
        std::vector<Value> valeurs{Value(test)};
        valeurs.insert(valeurs.end(), fParams.begin(), fParams.end());
        std::vector<std::string> references;
        FBase.Connection().StringsFromSql(
            "SELECT IDReference FROM LogGeneration WHERE (IdTestGeneration=:Id) AND "
            "(IdCategorie<>7) AND " +
                fFiltre,
            valeurs, references);
        const auto ids = accounting::IdentifiantsReference(references);
        const std::string table = ToStdString(Noeud.data(0, RoleTable).toString());
        const auto* decrite =
            std::find_if(std::begin(kTables), std::end(kTables), [&](const TableConcernee& t) {
                return QString::fromLatin1(t.Reference).compare(ToQString(table), Qt::CaseInsensitive) == 0;
            });
        // Without identifiers the query would end in "IN ()", which is not valid SQL, so none is
        // run.
        if (!ids.empty() && decrite != std::end(kTables)) {
            std::string liste;
            std::vector<Value> cles;
            for (std::size_t i = 0; i < ids.size(); ++i) {
                // Builds one marker per identifier, its value going to cles at the same rank: for
                // 12 and 40, liste becomes ":R0,:R1" and cles holds 12, then 40.
                liste += (i == 0 ? ":R" : ",:R") + std::to_string(i);
                cles.emplace_back(ids[i]);
            }
            // The aliases give the same column names whichever table is read, so the loop below
            // needs no case per table. Identifiers that match no row simply add nothing to the
            // list.
            auto lignes = FBase.Connection().CreateDatasetQuery(
                std::string("SELECT ID, ") + decrite->Numero + " AS NumeroLigne, " + decrite->Libelle +
                    " AS LibelleLigne, " + decrite->Secteur + " AS SecteurLigne FROM " + decrite->Reference +
                    " WHERE ID IN (" + liste + ") ORDER BY " + decrite->Ordre,
                cles);
            lignes->Open();
            for (lignes->First(); !lignes->Eof(); lignes->Next()) {
                fListeErreur->Append();
                fListeErreur->SetFieldValue("IdReference", lignes->FieldValue("ID"));
                // Kept on each row because a level or a category can mix several tables;
                // ActionSurLigne needs it to know what IdReference points to.
                fListeErreur->SetFieldValue("TableReference", Value(table));
                fListeErreur->SetFieldValue("Numero", Value(lignes->FieldValue("NumeroLigne").ToTextOr("")));
                fListeErreur->SetFieldValue("Libelle",
                                            Value(lignes->FieldValue("LibelleLigne").ToTextOr("")));
                fListeErreur->SetFieldValue("Erreur", Value(ToStdString(Noeud.text(0))));
                fListeErreur->SetFieldValue("IdTest", Value(test));
                fListeErreur->SetFieldValue("Secteur",
                                            Value(lignes->FieldValue("SecteurLigne").ToInt64Or(0)));
                fListeErreur->Post();
            }
        }
    }
    for (int i = 0; i < Noeud.childCount(); ++i) {
        AjouteLignes(*Noeud.child(i));
    }
}

// Starts from nothing each time: the grid is deleted before the list is emptied, so it never
// follows the deletions row by row. With no current node, or no row found, the label stays hidden
// and no grid is made.
void TLogGenerationFrame::Selection()
{
    LMessageValeurs->hide();
    delete FCadreGrille;
    FCadreGrille = nullptr;
    while (!fListeErreur->IsEmpty()) {
        fListeErreur->First();
        fListeErreur->Delete();
    }
    auto* noeud = LogTree->currentItem();
    if (noeud == nullptr) {
        return;
    }
    AjouteLignes(*noeud);
    if (fListeErreur->IsEmpty()) {
        return;
    }
    // The grid is created only when there are rows, and added last to the layout, hence under the
    // label that introduces it.
    LMessageValeurs->show();
    FCadreGrille = new TCadreGrille_ArDeLaFC(&FBase, this);
    FCadreGrille->SetConfiguration(TGrilleConfiguration::gcLoGMessageGeneration);
    layout()->addWidget(FCadreGrille);
    FCadreGrille->Connect("LogGeneration", fListeErreur.get(), {}, false);
    FCadreGrille->OnGrilleDblClick = [this](TCadreGrilleQuantumGrid&) {
        RunHandler([this] { ActionSurLigne(); });
    };
}

// The grid row says which record is concerned and the current tree node says which action applies
// to it; a row without IdReference does nothing.
void TLogGenerationFrame::ActionSurLigne()
{
    auto* noeud = LogTree->currentItem();
    if (noeud == nullptr || fListeErreur->IsEmpty() || FCadreGrille == nullptr) {
        return;
    }
    const auto id = FCadreGrille->FieldValue("IdReference");
    if (id.IsNull()) {
        return;
    }
    TActionCorrective::Execute(this, FBase,
                               static_cast<foundation::TTypeAction>(noeud->data(0, RoleAction).toInt()),
                               id.ToInt64Or(0), FCadreGrille->FieldValue("TableReference").ToTextOr(""));
}

// Builds the tree in one pass, opening a node whenever the level or category differs from the
// previous row's. This relies on the query's ORDER BY: without it the same category could be
// opened several times.
void TLogGenerationFrame::Charge()
{
    auto& connexion = FBase.Connection();
    Value compte;
    connexion.TryValueFromSQL("SELECT Count(ID) FROM LogGeneration WHERE " + fFiltre +
                                  " AND (IdCategorie<>7) AND (IdCategorie<>0)",
                              fParams, compte);
    // True when at least one finding is outside categories 0 and 7. Otherwise there is no
    // "Messages" root and no level node, and the categories stand directly in the tree.
    const bool niveaux = compte.ToInt64Or(0) > 0;
    // IDReference is left out on purpose of DISTINCT: a test that logged the same message for
    // three records gives one node, and AjouteLignes fetches the three references when it is
    // selected.
    auto lignes = connexion.CreateDatasetQuery(
        "SELECT DISTINCT NiveauErreur, IdCategorie, IdTestGeneration, Message, WikiHelp, TableReference, "
        "TypeAction, TypeResultat FROM LogGeneration WHERE " +
            fFiltre + " ORDER BY NiveauErreur, IdCategorie, IdTestGeneration",
        fParams);
    lignes->Open();
    LogTree->clear();
    QTreeWidgetItem* racine = nullptr;
    if (niveaux) {
        racine = new QTreeWidgetItem(LogTree, {QStringLiteral("Messages")});
    }
    QTreeWidgetItem* niveau = nullptr;
    QTreeWidgetItem* categorie = nullptr;
    // Starting from -1 makes the first row, say level 1 and category 2, open its own nodes.
    std::int64_t niveauPrecedent = -1;
    std::int64_t categoriePrecedente = -1;
    for (lignes->First(); !lignes->Eof(); lignes->Next()) {
        const std::int64_t niveauLigne = lignes->FieldValue("NiveauErreur").ToInt64Or(0);
        const std::int64_t categorieLigne = lignes->FieldValue("IdCategorie").ToInt64Or(0);
        bool nouveauNiveau = false;
        if (niveaux && niveauLigne != niveauPrecedent) {
            // A stored level outside 0 to 3 is brought to the nearest bound before the cast, for
            // the caption only; grouping still compares the raw value.
            niveau = new QTreeWidgetItem({ToQString(
                NomNiveau(static_cast<TNiveauErreur>(std::clamp<std::int64_t>(niveauLigne, 0, 3))))});
            // the levels come lowest first: each goes in front, the highest at the top
            racine->insertChild(0, niveau);
            nouveauNiveau = true;
        }
        // A new level needs new category nodes even if the category number stays the same: after a
        // row of level 1, category 2, a row of level 2, category 2 must not be hung under level 1.
        if (categorieLigne != categoriePrecedente || nouveauNiveau) {
            const QStringList texte{ToQString(NomCategorie(categorieLigne))};
            // the summary of the tests always stands at the top
            categorie = categorieLigne == kResumeTest || !niveaux || niveau == nullptr
                            ? new QTreeWidgetItem(LogTree, texte)
                            : new QTreeWidgetItem(niveau, texte);
        }
        std::string message = lignes->FieldValue("Message").ToTextOr("");
        // A message made only of blanks would give a node with nothing to read or click on, so a
        // default word replaces it.
        if (message.find_first_not_of(" \t\r\n") == std::string::npos) {
            message = "erreur";
        }
        auto* noeud = new QTreeWidgetItem(categorie, {ToQString(message)});
        const std::string aide = lignes->FieldValue("WikiHelp").ToTextOr("");
        noeud->setData(0, RoleTest,
                       QVariant::fromValue<qlonglong>(lignes->FieldValue("IdTestGeneration").ToInt64Or(0)));
        noeud->setData(0, RoleTable, ToQString(lignes->FieldValue("TableReference").ToTextOr("")));
        noeud->setData(0, RoleAction, static_cast<int>(lignes->FieldValue("TypeAction").ToInt64Or(0)));
        noeud->setData(0, RoleResultat, static_cast<int>(lignes->FieldValue("TypeResultat").ToInt64Or(0)));
        noeud->setData(0, RoleAide, ToQString(aide));
        // the hint says what a click and a double click give
        std::string indice = message;
        // The summary gets no hint about a detail, as AjouteLignes excludes its category from the
        // references it reads. Category 0 gets only that hint, and the others get each hint when
        // it applies.
        if (categorieLigne == kResumeTest || categorieLigne == 0) {
            indice += categorieLigne == 0
                          ? "\rCliquez sur le texte pour avoir le détail des erreurs dans la partie basse "
                            "de l'écran"
                          : "\rDouble-cliquez sur le texte pour accéder à l'aide sur le wiki";
        } else {
            if (lignes->FieldValue("TypeResultat").ToInt64Or(0) !=
                static_cast<std::int64_t>(foundation::TTypeResultat::trListIDBool)) {
                indice +=
                    "\rCliquez sur le texte pour avoir le détail des erreurs dans la partie basse de l'écran";
            }
            if (aide.find_first_not_of(' ') != std::string::npos) {
                indice += "\rDouble-cliquez sur le texte pour accéder à l'aide sur le wiki";
            }
        }
        noeud->setToolTip(0, ToQString(indice));
        niveauPrecedent = niveauLigne;
        categoriePrecedente = categorieLigne;
    }
    if (racine != nullptr) {
        LogTree->expandAll();
        if (racine->childCount() > 0) {
            // Levels were inserted in front as they came, so the last child is the lowest one: 1,
            // 2, 3 read in that order stand as 3, 2, 1, and level 1 is selected. Without a root
            // nothing is selected, and the rows wait for a click.
            LogTree->setCurrentItem(racine->child(racine->childCount() - 1));
        }
        Selection();
    }
}

} // namespace ardela::ui
