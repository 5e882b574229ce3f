#pragma once

// The information header of signed export files (GDPR portability files, FEC, fiscal archive):
// what the file is, which software made it and for whom, as JSON members or as HTML lines.
// Every value is escaped for the form it is written in.

#include <cstdint>
#include <string>
#include <vector>

namespace ardela::data {
class ISignatureService;
class TSQLRest;
} // namespace ardela::data

namespace ardela::session {

enum class TTypeFichier {
    tf_autre,
    tf_FEC,
    tf_ARC,
    tf_SAU,
    tf_RGPD_PERS,
    tf_RGPD_FAM,
    tf_RGPD_DACCES,
    tf_TestUnitaire,
};

const std::string& TagTypeFichier(TTypeFichier type);
const std::string& DescriptionTypeFichier(TTypeFichier type);

// What the header says of the certification besides the category and the certificate number
// that the base holds; the configuration loads them at start.
struct TCertificationSettings {
    std::string Marque;
    std::string DateCertificat;
};
void SetCertificationSettings(TCertificationSettings settings);

// The text "\"Infos\":{...}", for the caller to place inside its own JSON object.
std::string Info_FichierSigneAndCo(data::TSQLRest& sqlRest, data::ISignatureService& signer,
                                   data::TSQLRest* sqlRestBaseParamServeur, std::int64_t secteur,
                                   std::int64_t exercice, const std::string& userName,
                                   const std::string& userSUID, const std::string& fileName,
                                   TTypeFichier fileType);
// The same information appended to the lines as HTML, with the organisation of sector 1.
void Info_FichierSigneAndCo_HTML(data::TSQLRest& sqlRest, data::ISignatureService& signer,
                                 data::TSQLRest* sqlRestBaseParamServeur, std::vector<std::string>& lines,
                                 std::int64_t secteur, std::int64_t exercice, const std::string& userName,
                                 const std::string& userSUID, const std::string& fileName,
                                 TTypeFichier fileType);

} // namespace ardela::session
