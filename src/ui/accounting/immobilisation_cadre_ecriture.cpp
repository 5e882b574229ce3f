/*
 * Shows assets or loans as a tree and lets the user post, erase or open the accounting entries of
 * the selected node. The constructor creates the buttons of one kind only, according to
 * fTypecadre, then builds the tree. Selecting a node leads to AfficheNoeud, which decides the
 * buttons it allows; a click goes through Agit, which runs the action on the current node and
 * refreshes icons and panel. The handlers cast the node's data without checking, so they depend on
 * the enabling rules of AfficheImmo and AfficheEmprunt. The accounting rules themselves are called
 * from the accounting namespace.
 */
#include "ui/accounting/immobilisation_cadre_ecriture.h"

#include "accounting/emprunts/ecriture_emprunt.h"
#include "accounting/immobilisations/ecriture_immobilisation.h"
#include "accounting/immobilisations/verifie_noeud.h"
#include "accounting/saisie/compta_lignes.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/display_text.h"
#include "foundation/messages/interaction.h"
#include "session/roles/role_comptable.h"
#include "ui/foundation/form_progress.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ardela::ui {

using accounting::NoeudEcriture;
using accounting::TTreeDataType_Emp;
using accounting::TTreeDataType_Immo;
using accounting::TTtreeType;
using foundation::Value;

namespace {

bool EstImmo(const NoeudEcriture& noeud)
{
    // A node without data gives false, since dynamic_cast of a null pointer is null.
    return dynamic_cast<const TTreeDataType_Immo*>(noeud.Data.get()) != nullptr;
}

} // namespace

TCadreEcriture::TCadreEcriture(QWidget* Aowner, std::optional<std::int32_t> WherePrincipal,
                               session::IBaseComptable& Base, accounting::TTypeCadreEcriture Typecadre)
    : QWidget(Aowner), fBase(Base), fTypecadre(Typecadre), fWherePrincipal(WherePrincipal)
{
    // The bank chooser is a replaceable function; by default it opens the selection dialog. The
    // posting actions receive it and do not call ChoisitBanque directly.
    ChoixBanque = [this] { return ChoisitBanque(); };
    auto* disposition = new QHBoxLayout(this);
    Arbre = new QTreeWidget(this);
    Arbre->setHeaderHidden(true);
    disposition->addWidget(Arbre, 1);
    auto* droite = new QVBoxLayout;
    disposition->addLayout(droite, 1);
    Details = new QLabel(this);
    Details->setWordWrap(true);
    droite->addWidget(Details);
    const auto bouton = [&](const char* caption, const std::function<void(NoeudEcriture&)>& action) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        droite->addWidget(b);
        // The action is captured by copy because the click comes long after the constructor has
        // returned. Going through Agit gives each button the same null check and the same refresh.
        connect(b, &QPushButton::clicked, this, [this, action] { Agit(action); });
        return b;
    };
    if (fTypecadre == accounting::TTypeCadreEcriture::CadreImmobilisation) {
        BoutonPasserAmortissement = bouton("Passer l'écriture d'amortissement", [this](NoeudEcriture& n) {
            // The cast holds because AfficheImmo enables this button on a Composante node only.
            accounting::PasseAmortissement(fBase, static_cast<TTreeDataType_Immo&>(*n.Data));
        });
        BoutonEffacerAmortissement = bouton("Effacer l'écriture d'amortissement", [this](NoeudEcriture& n) {
            accounting::EffaceAmortissement(fBase, static_cast<TTreeDataType_Immo&>(*n.Data));
        });
        BoutonPasserAmortissements =
            bouton("Passer les ecritures d'amortissement de toutes les composantes",
                   [this](NoeudEcriture& n) { Lot(n, accounting::PasseAmortissements); });
        BoutonEffacerAmortissements =
            bouton("Effacer les ecritures d'amortissement de toutes les composantes",
                   [this](NoeudEcriture& n) { Lot(n, accounting::EffaceAmortissements); });
        BoutonPasserAchats = bouton("Passer les écritures d'achat", [this](NoeudEcriture& n) {
            // The string is declared outside the loop, so the same one is handed to each
            // PasseAchat call instead of starting empty for each component.
            std::string banque;
            for (auto* c : accounting::ComposantesSous(n)) {
                // The button is enabled as soon as one component qualifies, so each of them is
                // tested again here and the others are passed over.
                if (accounting::PeutPasserAchat(fBase, *c)) {
                    accounting::PasseAchat(fBase, *c, banque, ChoixBanque);
                }
            }
        });
        BoutonAllerComposante = bouton("Aller aux écritures de la composante", [this](NoeudEcriture& n) {
            Aller(static_cast<TTreeDataType_Immo&>(*n.Data).LigneSaisie);
        });
        BoutonEffacerAchats = bouton("Effacer les écritures d'achat (non disponible)", [](NoeudEcriture&) {
            foundation::Interaction().ShowMessage("Fonction en travaux..");
        });
    } else {
        BoutonEnregistrementInitial = bouton("Enregistrement initial de l'emprunt", [this](NoeudEcriture& n) {
            // Starts empty at each click, so a bank account used for an earlier loan is not
            // carried over.
            std::string banque;
            accounting::PasseEmpruntInitial(fBase, static_cast<TTreeDataType_Emp&>(*n.Data), banque,
                                            ChoixBanque);
        });
        BoutonEffacerInitial =
            bouton("Effacer l'enregistrement initial de l'emprunt", [this](NoeudEcriture& n) {
                accounting::EffaceEmpruntInitial(fBase, static_cast<TTreeDataType_Emp&>(*n.Data));
            });
        BoutonGenererRemboursement =
            bouton("Générer les écritures correspondant à ce remboursement", [this](NoeudEcriture& n) {
                std::string banque;
                accounting::PasseRemboursement(fBase, static_cast<TTreeDataType_Emp&>(*n.Data), banque,
                                               ChoixBanque);
            });
        BoutonEffacerRemboursement =
            bouton("Effacer les écritures correspondant à ce remboursement", [this](NoeudEcriture& n) {
                accounting::EffaceRemboursement(fBase, static_cast<TTreeDataType_Emp&>(*n.Data));
            });
        BoutonGenererRemboursements =
            bouton("Générer les multi-lignes correspondantes à ces remboursements", [this](NoeudEcriture& n) {
                // the bank account chosen for the first one serves them all
                std::string banque;
                for (auto* r : accounting::RemboursementsSous(n)) {
                    // The loop stops only when a repayment could be posted, was not, and banque is
                    // still empty, which means no account was obtained. With twelve repayments due
                    // and no account given at the first, the user is asked once and not twelve
                    // times. A failure with an account already known moves on to the next
                    // repayment.
                    if (accounting::PeutPasserRemboursement(fBase, *r) &&
                        !accounting::PasseRemboursement(fBase, *r, banque, ChoixBanque) && banque.empty()) {
                        break;
                    }
                }
            });
        BoutonEffacerRemboursements =
            bouton("Effacer les multi-lignes correspondantes à ces remboursements", [this](NoeudEcriture& n) {
                for (auto* r : accounting::RemboursementsSous(n)) {
                    // The batch button is enabled without any test, so this check is what leaves
                    // out the repayments that cannot be erased.
                    if (accounting::PeutEffacerRemboursement(fBase, *r)) {
                        accounting::EffaceRemboursement(fBase, *r);
                    }
                }
            });
        BoutonAllerRemboursement =
            bouton("Aller aux écritures de ce remboursement",
                   [this](NoeudEcriture& n) { Aller(static_cast<TTreeDataType_Emp&>(*n.Data).LigneSaisie); });
        BoutonAllerInitial = bouton("Aller à la multi-ligne de ce remboursement", [this](NoeudEcriture& n) {
            Aller(static_cast<TTreeDataType_Emp&>(*n.Data).LigneSaisie);
        });
        BoutonIgnore = bouton(
            "Ne plus faire d'audit sur ce remboursement  (masquer l'erreur)",
            [this](NoeudEcriture& n) { accounting::BasculeIgnoreErreur(fBase, n, foundation::Now()); });
    }
    Audit = new QListWidget(this);
    droite->addWidget(Audit);
    droite->addStretch();
    // Connected before the tree is built, so the first selection already goes through the same
    // path as a user's click.
    connect(Arbre, &QTreeWidget::currentItemChanged, this, [this] { AfficheNoeud(); });
    ConstruitArbre();
}

TCadreEcriture::~TCadreEcriture() = default;

// Rebuilds everything from the base. The items go first, then noeuds_, then the tree in racine_:
// the map holds plain pointers to the nodes, so it must be emptied before they are replaced.
void TCadreEcriture::ConstruitArbre()
{
    Arbre->clear();
    noeuds_.clear();
    racine_ = fTypecadre == accounting::TTypeCadreEcriture::CadreImmobilisation
                  ? accounting::ConstruitArbreImmobilisation(fBase, fWherePrincipal)
                  : accounting::ConstruitArbreEmprunt(fBase, fWherePrincipal, foundation::Now());
    AjouteItem(*racine_, nullptr);
    AfficheIcones();
    // There is one top-level item, the one just created for racine_, so index 0 exists.
    auto* top = Arbre->topLevelItem(0);
    top->setExpanded(true);
    // over several assets or loans, the first of them is selected
    const bool racine = racine_->Data->DataType == TTtreeType::RacineImmo ||
                        racine_->Data->DataType == TTtreeType::RacineEmprunt;
    Arbre->setCurrentItem(racine && top->childCount() > 0 ? top->child(0) : top);
    // setCurrentItem emits nothing when the item is already current, hence the explicit call.
    AfficheNoeud();
}

// Adds the node, then its children under it, in the order of Enfants. Each item is entered in
// noeuds_, the only link from the widget back to the accounting node; an item left out of it would
// show no details and run no action.
void TCadreEcriture::AjouteItem(NoeudEcriture& Noeud, QTreeWidgetItem* Parent)
{
    auto* item = Parent == nullptr ? new QTreeWidgetItem(Arbre) : new QTreeWidgetItem(Parent);
    item->setText(0, QString::fromStdString(Noeud.Nom));
    noeuds_[item] = &Noeud;
    for (auto& enfant : Noeud.Enfants) {
        AjouteItem(*enfant, item);
    }
}

void TCadreEcriture::AfficheIcones()
{
    // 1 a line of the year, 3 checked without error, 5 with messages
    const auto icone = [this](int numero) {
        switch (numero) {
        case 1:
            return style()->standardIcon(QStyle::SP_FileIcon);
        case 3:
            return style()->standardIcon(QStyle::SP_DialogApplyButton);
        case 5:
            return style()->standardIcon(QStyle::SP_MessageBoxWarning);
        default:
            // Any other number gives an empty icon, which also removes the one an earlier state
            // had set.
            return QIcon();
        }
    };
    for (const auto& [item, noeud] : noeuds_) {
        item->setIcon(0, icone(noeud->Icone));
    }
}

NoeudEcriture* TCadreEcriture::NoeudCourant() const
{
    const auto trouve = noeuds_.find(Arbre->currentItem());
    // With nothing selected the key is null, which is not in the map, so the result is null and
    // callers must test it.
    return trouve == noeuds_.end() ? nullptr : trouve->second;
}

// The map goes from item to node, so the reverse search walks through it. A node that is not in
// the tree leaves the selection as it was, and the panel is refreshed in both cases.
void TCadreEcriture::Selectionne(const NoeudEcriture& Noeud)
{
    for (const auto& [item, noeud] : noeuds_) {
        if (noeud == &Noeud) {
            Arbre->setCurrentItem(item);
        }
    }
    AfficheNoeud();
}

void TCadreEcriture::AfficheNoeud()
{
    // Each button starts disabled and the node's kind then enables what applies. A newly added
    // button therefore stays grey until AfficheImmo or AfficheEmprunt enables it, and a node
    // without data leaves them all off.
    for (auto* b : findChildren<QPushButton*>()) {
        b->setEnabled(false);
    }
    Details->clear();
    Audit->clear();
    auto* noeud = NoeudCourant();
    if (noeud == nullptr || !noeud->Data) {
        return;
    }
    for (const auto& ligne : noeud->Data->ListeErreur) {
        Audit->addItem(QString::fromStdString(ligne));
    }
    if (EstImmo(*noeud)) {
        AfficheImmo(*noeud);
    } else {
        AfficheEmprunt(*noeud);
    }
}

void TCadreEcriture::AfficheImmo(NoeudEcriture& Noeud)
{
    auto& d = static_cast<TTreeDataType_Immo&>(*Noeud.Data);
    const auto composantes = accounting::ComposantesSous(Noeud);
    // True when at least one component under the node satisfies the rule, false when there is
    // none. The batch buttons use it, while a single component applies the same rules to itself.
    const auto une = [&](const auto& regle) { return std::ranges::any_of(composantes, regle); };
    const auto amortir = [](const TTreeDataType_Immo* c) { return accounting::PeutPasserAmortissement(*c); };
    const auto effacer = [this](const TTreeDataType_Immo* c) {
        return accounting::PeutEffacerAmortissement(fBase, *c);
    };
    const auto acheter = [this](const TTreeDataType_Immo* c) {
        return accounting::PeutPasserAchat(fBase, *c);
    };
    const std::string titre = accounting::TitreGroupeAmortissement(fBase, d.DateOperation);
    if (d.DataType == TTtreeType::Composante) {
        BoutonPasserAmortissement->setEnabled(amortir(&d));
        BoutonEffacerAmortissement->setEnabled(effacer(&d));
        // Needs both a viewer to open the entry and an entry number; Aller repeats the two tests.
        BoutonAllerComposante->setEnabled(VoirMultiligne && !d.LigneSaisie.empty());
        // The buttons are already set at this point, so a zero amount changes only the text.
        if (d.fValeurAmmortissment.IsZero()) {
            Details->setText(QStringLiteral("Immobilisation amortie ou non amortissable"));
            return;
        }
        Details->setText(QString::fromStdString(
            titre + "\n" + foundation::DisplayAmount(d.fValeurAmmortissment) + "\n" + d.CompteDebit + " / " +
            d.CompteCredit + "\n" + foundation::DisplayDate(d.DateOperation) +
            "\nEcriture comptable d'amortissement annuel : " + d.LigneSaisie +
            "\nEcriture comptable d'achat: " + d.NumeroSaisieInitial));
        return;
    }
    BoutonPasserAmortissements->setEnabled(une(amortir));
    BoutonEffacerAmortissements->setEnabled(une(effacer));
    // Purchases are offered for an Amortissement node only; over RacineImmo the depreciation
    // batches remain available but the purchase buttons stay off.
    BoutonPasserAchats->setEnabled(d.DataType == TTtreeType::Amortissement && une(acheter));
    BoutonEffacerAchats->setEnabled(d.DataType == TTtreeType::Amortissement);
    Details->setText(QString::fromStdString(
        "La valeur d'achat total était de " + foundation::DisplayAmount(d.fValeurAchat) +
        "\nLa valeur résiduelle au " + foundation::DisplayDate(fBase.FinExercice()) + " est de " +
        foundation::DisplayAmount(d.fValeurResiduel) + "\n" + titre + "\n" +
        foundation::DisplayAmount(d.fValeurAmmortissment)));
}

void TCadreEcriture::AfficheEmprunt(NoeudEcriture& Noeud)
{
    auto& d = static_cast<TTreeDataType_Emp&>(*Noeud.Data);
    const std::string cible = d.DataType == TTtreeType::PaiementEmprunt ? "ce remboursement" : "cet emprunt";
    BoutonIgnore->setText(QString::fromStdString(
        (d.fIgnoreErreur ? "Activer l'audit sur " : "Désactiver l'audit sur ") + cible));
    if (d.DataType == TTtreeType::PaiementEmprunt) {
        BoutonIgnore->setEnabled(true);
        BoutonGenererRemboursement->setEnabled(accounting::PeutPasserRemboursement(fBase, d));
        BoutonEffacerRemboursement->setEnabled(accounting::PeutEffacerRemboursement(fBase, d));
        // Opening the entries follows the same rule as erasing them, plus the presence of a
        // viewer.
        BoutonAllerRemboursement->setEnabled(VoirMultiligne &&
                                             accounting::PeutEffacerRemboursement(fBase, d));
        Details->setText(QString::fromStdString(
            foundation::DisplayDate(d.DateOperation) + "\n" + d.CompteEmprunt + " : " +
            foundation::DisplayAmount(d.fMontantCapital) + "\n" + d.CompteRembInteret + " : " +
            foundation::DisplayAmount(d.fMontantInteret) + "\n" + d.CompteRembAssurance + " : " +
            foundation::DisplayAmount(d.fMontantAssurance) + "\n" +
            foundation::DisplayAmount(d.fCapitalRestant) + "\n" + d.LigneSaisie));
        return;
    }
    // No test is made here, even if no repayment qualifies; the handlers filter them one by one,
    // and a click may then change nothing.
    BoutonGenererRemboursements->setEnabled(true);
    BoutonEffacerRemboursements->setEnabled(true);
    // A RacineEmprunt node skips this block: it keeps the two batch buttons, and the details stay
    // empty as AfficheNoeud left them.
    if (d.DataType == TTtreeType::Emprunt) {
        BoutonEnregistrementInitial->setEnabled(accounting::PeutPasserEmpruntInitial(fBase, d));
        BoutonEffacerInitial->setEnabled(accounting::TComptaLignes::IsEffacable(fBase, d.LigneSaisie));
        BoutonAllerInitial->setEnabled(VoirMultiligne &&
                                       accounting::TComptaLignes::IsEffacable(fBase, d.LigneSaisie));
        Details->setText(QString::fromStdString(foundation::DisplayDate(d.DatePret) + "\n" +
                                                foundation::DisplayAmount(d.fMontantEmprunt) + "\n" +
                                                d.LigneSaisie));
    }
}

// Runs a batch on the node, with a progress only when it covers all the assets; otherwise Action
// receives a null progress and must accept it. The int it returns is not used. The window is a
// local object, so it also goes away if Action raises.
void TCadreEcriture::Lot(NoeudEcriture& Noeud,
                         int (*Action)(session::IBaseComptable&, NoeudEcriture&, foundation::TProgress*))
{
    if (Noeud.Data->DataType != TTtreeType::RacineImmo) {
        Action(fBase, Noeud, nullptr);
        return;
    }
    // every asset: under a progress window
    TFormProgress fenetre(this);
    fenetre.SetTitre(QStringLiteral("Patience..."));
    fenetre.show();
    Action(fBase, Noeud, &fenetre.Progress());
}

void TCadreEcriture::Agit(const std::function<void(NoeudEcriture&)>& Action)
{
    auto* noeud = NoeudCourant();
    if (noeud == nullptr || !noeud->Data) {
        return;
    }
    // An exception here skips the refresh and the notification below. Otherwise the icons and the
    // panel are redone first, so FActionList is called once the frame shows the new state.
    Action(*noeud);
    AfficheIcones();
    AfficheNoeud();
    if (FActionList) {
        FActionList();
    }
}

void TCadreEcriture::Aller(const std::string& NumeroEcriture)
{
    if (!VoirMultiligne || NumeroEcriture.empty()) {
        return;
    }
    int exercice = 0;
    auto type = foundation::TTypeOperation::C_OPERATION_NULL;
    data::TID multiligne = 0;
    // The number is split into three parts, but only multiligne is used to open the entry; the
    // year and the operation type are there because the call fills them.
    accounting::TComptaLignes::DeComposeNumeroEcriture(NumeroEcriture, exercice, type, multiligne);
    VoirMultiligne(multiligne);
}

// Offers the terminal, visible accounts of the current year whose number starts with 50, 51 or 53:
// 5121 is listed, 5211 is not. Returns nothing when the user cancels or when the list is empty,
// since OK then gives an empty text.
std::optional<std::string> TCadreEcriture::ChoisitBanque()
{
    const auto comptes = fBase.Connection().CreateMemory(
        "SELECT Numero, Intitule FROM PlanComptableOfficiel WHERE ((Numero like '50%') or (Numero like "
        "'51%') or "
        "(Numero like '53%')) and (CompteTerminal=:v) and (Visible=:v) and (Exercice=:e) ORDER BY Numero",
        {Value(true), Value(true), Value(fBase.AnneeExercice())});
    QStringList liste;
    for (comptes->First(); !comptes->Eof(); comptes->Next()) {
        liste << QString::fromStdString(comptes->FieldValue("Numero").ToTextOr(""));
    }
    bool ok = false;
    // The list is not editable, so the answer can only be one of the accounts read above; the
    // first one is preselected.
    const QString choix = QInputDialog::getItem(this, QStringLiteral("Compte de banque"),
                                                QStringLiteral("Compte de banque :"), liste, 0, false, &ok);
    if (!ok || choix.isEmpty()) {
        return std::nullopt;
    }
    return choix.toStdString();
}

} // namespace ardela::ui
