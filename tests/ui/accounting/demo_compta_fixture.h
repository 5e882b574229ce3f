#pragma once

// The main window on the demonstration base of a fresh local server, with the accounting screens
// that the generation and its review reach.

#include "ui/accounting/ecriture_ecran.h"
#include "ui/accounting/recette_depense.h"
#include "ui/session/session_startup_fixture.h"

#include <memory>

namespace ardela::ui {

class DemoComptaTest : public login_steps::LocalServerStartupTest {
protected:
    ~DemoComptaTest() override { window_.reset(); }

    TEcranArDeLa& Fenetre()
    {
        FabriqueCadres fabrique;
        RegisterShellFrames(fabrique);
        RegisterRecetteDepense(fabrique);
        RegisterEcriture(fabrique);
        window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
        window_->resize(1280, 800);
        return *window_;
    }
    session::IBaseComptable& Base() { return *window_->Base(); }

    std::unique_ptr<TEcranArDeLa> window_;
};

} // namespace ardela::ui
