#pragma once

#include "foundation/core/ardela_consts.h"
#include "foundation/core/date_time.h"

#include <cstdint>
#include <string>

namespace ardela::session {

// The piece numbering of an open base: reserved numbers by kind of piece, their normal text,
// and the names and folders of the scanned pieces and of the customers. `TBase` implements it;
// an engine that numbers pieces asks for no more.
class IBaseNumerotation {
public:
    virtual ~IBaseNumerotation() = default;

    virtual std::string GetPrefixePiece(foundation::TTypePiece TypePiece) = 0;
    // The next number of a kind, reserved: two users asking at once never get the same one.
    virtual std::int64_t NumeroPieceCreer(foundation::TTypePiece TypePiece,
                                          foundation::TDateTime DateOperation) = 0;
    virtual std::string NumeroPieceNormalise(foundation::TTypePiece TypePiece,
                                             foundation::TDateTime DateOperation, std::int64_t Numero) = 0;
    virtual foundation::TTypePiece TypePiece(const std::string& NumeroPiece) = 0;
    // The file name of a scanned piece, inside the root of its kind; empty for other kinds.
    virtual std::string DonneNomPiece(foundation::TDateTime aDateOperation, const std::string& NumeroPiece,
                                      const std::string& Libelle) = 0;
    virtual void EnregistrePiece(foundation::TDateTime DateOperation, const std::string& Libelle,
                                 const std::string& NumeroPiece) = 0;
    // The folder of a customer under the customers' root, created with its parents; a folder
    // that the family's row or the customer's name would take out of the root raises.
    virtual std::string CheminDossierClient(const std::string& NumCompte, const std::string& SousDossier) = 0;
    // The title of the customer's official account in the fiscal year; empty when none.
    virtual std::string NomClient(const std::string& NumCompte) = 0;
    // The family's billing address, else its e-mail; empty when none.
    virtual std::string CourrielClient(const std::string& NumCompte) = 0;

    // The normal file name and labels of the invoices and expenses.
    static std::string NomFichierFactureNormaliseCLient(foundation::TDateTime DateOperation,
                                                        const std::string& Libelle,
                                                        const std::string& NumeroPiece);
    static std::string LibelleFactureNormalise(foundation::TDateTime DateOperation,
                                               const std::string& Libelle, std::int64_t NumeroFacture);
    static std::string LibelleDepenseNormalise(foundation::TDateTime DateOperation,
                                               const std::string& Libelle);
};

} // namespace ardela::session
