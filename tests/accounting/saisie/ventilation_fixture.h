#pragma once

// An invoice of the maker's base, its customer account 4110000042, the income accounts of every
// kind of service in the chart.
#include "accounting/saisie/saisie_fixture.h"
#include "accounting/saisie/ventilation_analytique.h"

namespace ardela::accounting::testing {

using foundation::TTypeOperation;

class Ventilation : public Saisies {
protected:
    Ventilation()
    {
        for (const auto& type : TypesVentilation()) {
            Compte(type.Compte);
        }
        Compte("4110000042");
        data::TSQLMultiligne entete;
        entete.Libelle = "Facture 31";
        entete.Exercice.value = 2024;
        entete.DateOperation = EncodeDate(2024, 5, 15);
        entete.TypeMultiligne = foundation::TMultiLigneType::MultiLigneRecette;
        numero_ = seed_->Add(entete);
        // a header's number is its ID, as the multi-line engine gives it
        entete.Numero = static_cast<std::int32_t>(numero_);
        seed_->Update(entete);
        gere_.BasculeModeMultiligne(foundation::TMultiLigneType::MultiLigneRecette, numero_);
        gere_.TableSaisieBis()->Append();
        gere_.MetAjourContreEcriture(numero_, "4110000042", "Facture 31", 1, EncodeDate(2024, 5, 15),
                                     TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT, false, "", "", "");
    }
    TCalculateurAnalytiqueTz Calculateur()
    {
        return {*base_, gere_, "Facture 31 ", EncodeDate(2024, 5, 15), numero_, "F31", "4110000042", "P31"};
    }

    TGereSaisie gere_{*base_, TTypeOperation::C_OPERATION_NULL};
    data::TID numero_ = 0;
};

} // namespace ardela::accounting::testing
