/*
 * Hosts the home screen in the main window's detail frame. Connect hands it the reference base and
 * a reader built from the open base's type, today's date and the user's two consultation rights,
 * while the base class is connected first with the same arguments.
 */
#include "ui/screens/cadre_accueil.h"

#include "foundation/core/date_time.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/roles/role_comptable.h"
#include "ui/screens/accueil.h"

#include <QVBoxLayout>

namespace ardela::ui {

TCadreAccueil::TCadreAccueil(QWidget* owner)
    : TFrameCadreDetail(owner), accueil_(new TFrameAccueil(PanelCadreGrille))
{
    setObjectName(QStringLiteral("FrameAccueil"));
    PanelBoutton->hide();
    auto* layout = new QVBoxLayout(PanelCadreGrille);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(accueil_);
}

void TCadreAccueil::Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire)
{
    TFrameCadreDetail::Connect(Base, InfoComplementaire);
    const auto& contexte = Base->ContexteUtilisateur();
    const LecteurAccueil lecteur{Base->TypeBaseNum(), foundation::Date(), contexte.ConsulterCompta(),
                                 contexte.ConsulterFichier()};
    // A failure to read is raised from here and skips SetConnecter.
    accueil_->Connect(Base->RestBaseParametrage(), lecteur);
    SetConnecter(true);
}

void TCadreAccueil::DeConnect(bool)
{
    accueil_->DeConnect();
    SetConnecter(false);
}

} // namespace ardela::ui
