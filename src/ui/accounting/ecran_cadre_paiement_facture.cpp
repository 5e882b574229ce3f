/*
 * Shows the invoice payment frame in a modal dialog with a help menu and a close button, and
 * offers it as a utility action. The constructor only builds the widgets; Execute then ties the
 * frame to a base for the time the dialog runs.
 */
#include "ui/accounting/ecran_cadre_paiement_facture.h"

#include "foundation/core/scope_guard.h"
#include "ui/accounting/cadre_paiement_factures.h"
#include "ui/shell/fabrique_cadres.h"
#include "ui/support/menu_aide.h"

#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ardela::ui {

TEcranCadrePaiementFacture::TEcranCadrePaiementFacture(session::IBaseComptable* Base, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("EcranCadrePaiementFacture"));
    setWindowTitle(QStringLiteral("Gestion du paiement des factures"));
    auto* disposition = new QVBoxLayout(this);
    auto* menus = new QMenuBar(this);
    fAide = std::make_unique<TMenuAide>(Base, menus->addMenu(QStringLiteral("Aide")),
                                        session::TypeEcranAide::ea_EcranCadrePaiementFacture, this);
    disposition->setMenuBar(menus);
    CadrePaiementFactures1 = new TCadrePaiementFactures(this);
    CadrePaiementFactures1->setObjectName(QStringLiteral("CadrePaiementFactures1"));
    disposition->addWidget(CadrePaiementFactures1, 1);
    auto* bas = new QHBoxLayout;
    BtAide = new QPushButton(QStringLiteral("Aide en ligne"), this);
    connect(BtAide, &QPushButton::clicked, this, [] { TMenuAide::ChargeWikiCourant(); });
    bas->addWidget(BtAide);
    bas->addStretch();
    BtFermer = new QPushButton(QStringLiteral("FERMER"), this);
    bas->addWidget(BtFermer);
    disposition->addLayout(bas);
    connect(BtFermer, &QPushButton::clicked, this, &QDialog::accept);
}

// Defaulted here because the header only forward-declares TMenuAide, and the unique_ptr needs the
// full type to delete it.
TEcranCadrePaiementFacture::~TEcranCadrePaiementFacture() = default;

void TEcranCadrePaiementFacture::Execute(session::IBaseComptable& Base, QWidget* parent)
{
    TEcranCadrePaiementFacture fenetre(&Base, parent);
    fenetre.CadrePaiementFactures1->Connect(Base);
    // Declared after the window, so it is destroyed first: the frame is disconnected while it
    // still exists, even when exec() is left by an exception.
    const foundation::ScopeGuard deconnecte([&] { fenetre.CadrePaiementFactures1->DeConnect(); });
    fenetre.exec();
}

void RegisterEcranCadrePaiementFacture(FabriqueCadres& fabrique)
{
    fabrique.EnregistreUtilitaire(
        "ActionTEcranCadrePaiementFacture",
        [](session::IBaseComptable& Base, QWidget* parent) -> std::optional<std::int64_t> {
            TEcranCadrePaiementFacture::Execute(Base, parent);
            // Execute has no result to pass on, so the action answers with an empty optional
            // however the window was closed.
            return std::nullopt;
        });
}

} // namespace ardela::ui
