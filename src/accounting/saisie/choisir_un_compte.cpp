/*
 * Keeps the installed account picker in one atomic pointer and sends each request to it, or to the
 * headless one when none is installed.
 */
#include "accounting/saisie/choisir_un_compte.h"

#include "foundation/messages/interaction.h"

#include <atomic>

namespace ardela::accounting {

namespace {

class ChoisirUnCompteHeadless : public IChoisirUnCompte {
public:
    std::optional<TCompteChoisi> ChoisiUnCompte(session::IBaseComptable& /*ABase*/,
                                                data::TQDCustomDataSet& /*Source*/) override
    {
        throw foundation::EInteraction("Choix d'un compte impossible sans interface");
    }
};

std::atomic<IChoisirUnCompte*>& Installe()
{
    // A local static is built on first use, so a picker can be installed even during the static
    // initialisation of another file.
    static std::atomic<IChoisirUnCompte*> installe{nullptr};
    return installe;
}

IChoisirUnCompte& Courant()
{
    static ChoisirUnCompteHeadless headless;
    // Loaded once into a local: a second load after the test could return nullptr if the picker
    // were removed meanwhile.
    IChoisirUnCompte* choix = Installe().load();
    return choix != nullptr ? *choix : headless;
}

} // namespace

IChoisirUnCompte* InstallChoisirUnCompte(IChoisirUnCompte* choix)
{
    return Installe().exchange(choix);
}

bool ChoisiUnCompte(session::IBaseComptable& ABase, data::TQDCustomDataSet& Source,
                    std::string& LibelleChoisi, std::string& CompteChoisi)
{
    if (Source.IsEmpty()) {
        return false;
    }
    const auto choix = Courant().ChoisiUnCompte(ABase, Source);
    if (!choix) {
        return false;
    }
    CompteChoisi = choix->Numero;
    LibelleChoisi = choix->Intitule;
    return true;
}

} // namespace ardela::accounting
