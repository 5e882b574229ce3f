#include "ui/accounting/log_generation_frame.h"

#include "data/connection/qd_connection.h"
#include "data/datasets/qd_custom_dataset.h"
#include "session/roles/role_comptable.h"
#include "ui/foundation/qt_text.h"

#include <QApplication>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

using foundation::TNiveauErreur;
using foundation::Value;

constexpr std::int64_t kResumeTest = 7;

} // namespace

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
    Charge();
}

void TLogGenerationFrame::Charge()
{
    auto& connexion = FBase.Connection();
    Value compte;
    connexion.TryValueFromSQL("SELECT Count(ID) FROM LogGeneration WHERE " + fFiltre +
                                  " AND (IdCategorie<>7) AND (IdCategorie<>0)",
                              fParams, compte);
    const bool niveaux = compte.ToInt64Or(0) > 0;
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
    std::int64_t niveauPrecedent = -1;
    std::int64_t categoriePrecedente = -1;
    for (lignes->First(); !lignes->Eof(); lignes->Next()) {
        const std::int64_t niveauLigne = lignes->FieldValue("NiveauErreur").ToInt64Or(0);
        const std::int64_t categorieLigne = lignes->FieldValue("IdCategorie").ToInt64Or(0);
        bool nouveauNiveau = false;
        if (niveaux && niveauLigne != niveauPrecedent) {
            niveau = new QTreeWidgetItem(racine, {ToQString(NomNiveau(static_cast<TNiveauErreur>(
                                                     std::clamp<std::int64_t>(niveauLigne, 0, 3))))});
            nouveauNiveau = true;
        }
        if (categorieLigne != categoriePrecedente || nouveauNiveau) {
            const QStringList texte{ToQString(NomCategorie(categorieLigne))};
            // the summary of the tests always stands at the top
            categorie = categorieLigne == kResumeTest || !niveaux || niveau == nullptr
                            ? new QTreeWidgetItem(LogTree, texte)
                            : new QTreeWidgetItem(niveau, texte);
        }
        std::string message = lignes->FieldValue("Message").ToTextOr("");
        if (message.find_first_not_of(" \t\r\n") == std::string::npos) {
            message = "erreur";
        }
        auto* noeud = new QTreeWidgetItem(categorie, {ToQString(message)});
        noeud->setToolTip(0, ToQString(message));
        niveauPrecedent = niveauLigne;
        categoriePrecedente = categorieLigne;
    }
    if (racine != nullptr) {
        LogTree->expandAll();
        if (racine->childCount() > 0) {
            LogTree->setCurrentItem(racine->child(racine->childCount() - 1));
        }
    }
}

} // namespace ardela::ui
