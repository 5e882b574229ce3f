#pragma once

// The window a command of the toolbox runs from, in tests: its base, and a record of what the
// command asked of it.
#include "support/assistance/commande_assistance.h"

#include <memory>
#include <string>
#include <vector>

namespace ardela::support::testing {

class FenetreAssistance : public IEnvironnementAssistance {
public:
    explicit FenetreAssistance(session::TBase* base) : base_(base) {}
    session::TBase* BaseCourante() override { return base_; }
    void FermeEcran() override { appels.emplace_back("ferme"); }
    bool BeginFermeEcran() override
    {
        appels.emplace_back("begin");
        return base_ != nullptr;
    }
    void RouvreEcran() override { appels.emplace_back("rouvre"); }
    std::shared_ptr<foundation::TProgress> OuvreProgress(const std::string& titre) override
    {
        appels.push_back("progress " + titre);
        return std::make_shared<foundation::TProgress>(1);
    }
    std::vector<std::string> appels;

private:
    session::TBase* base_;
};

} // namespace ardela::support::testing
