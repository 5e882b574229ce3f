#pragma once

// The makers of the screens by screen number, filled by the registration of each screen's unit.

#include "ui/shell/frame_cadre_detail.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ardela::session {
class IBaseComptable;
} // namespace ardela::session

namespace ardela::ui {

class FabriqueCadres {
public:
    // The maker builds the frame hidden, with what the screen table sets after creation.
    using Createur = std::function<std::unique_ptr<TFrameCadreDetail>(QWidget* owner)>;

    // A second maker for a number replaces the first.
    void Enregistre(int Numero, Createur createur);
    bool Existe(int Numero) const { return createurs_.count(Numero) != 0; }
    // None when no screen of that number is registered.
    std::unique_ptr<TFrameCadreDetail> Cree(int Numero, QWidget* owner) const;

    // A modal utility of the menus, run on the open base once its action's checks passed; its
    // action is absent while no unit registered one. It answers the multi-line entry that the
    // user asked to see, shown once the utility is closed and the screens are back.
    using Utilitaire =
        std::function<std::optional<std::int64_t>(session::IBaseComptable& Base, QWidget* parent)>;
    void EnregistreUtilitaire(const std::string& Action, Utilitaire utilitaire);
    const Utilitaire* TrouveUtilitaire(const std::string& Action) const;

private:
    std::map<int, Createur> createurs_;
    std::map<std::string, Utilitaire> utilitaires_;
};

} // namespace ardela::ui
