#include "ui/shell/fabrique_cadres.h"

namespace ardela::ui {

namespace {

constexpr int kEcranAccueil = 20;

} // namespace

void FabriqueCadres::Enregistre(int Numero, Createur createur)
{
    createurs_[Numero] = std::move(createur);
}

std::unique_ptr<TFrameCadreDetail> FabriqueCadres::Cree(int Numero, QWidget* owner) const
{
    const auto createur = createurs_.find(Numero);
    if (createur == createurs_.end()) {
        return nullptr;
    }
    return createur->second(owner);
}

CadreAccueilVide::CadreAccueilVide(QWidget* owner) : TFrameCadreDetail(owner)
{
    setObjectName(QStringLiteral("FrameAccueil"));
}

void CadreAccueilVide::Connect(session::TBase* Base, const foundation::TArrayVarRec& InfoComplementaire)
{
    TFrameCadreDetail::Connect(Base, InfoComplementaire);
    SetConnecter(true);
}

void CadreAccueilVide::DeConnect(bool)
{
    SetConnecter(false);
}

void RegisterShellFrames(FabriqueCadres& fabrique)
{
    fabrique.Enregistre(kEcranAccueil,
                        [](QWidget* owner) { return std::make_unique<CadreAccueilVide>(owner); });
}

} // namespace ardela::ui
