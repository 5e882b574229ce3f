// Hostile envelope and label format files: the first half of the input is the reference base's
// text, the rest the base's own file. Besides not crashing: every listed format reads or is
// refused with the formats' own error, no name is listed twice, every reference format is in the
// base's file afterwards, and a format saved from what was read reads back the same.
#include "foundation/serialisation/bloque_file.h"
#include "foundation/text/text_case.h"
#include "session/reports/formats_impression.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

using namespace ardela::session;
using ardela::foundation::TBloqueFile;

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void Essaie(const TTypeFormat& type, const std::string& reference, const std::string& base)
{
    TBloqueFile fichier = TBloqueFile::CreateFromStr(base);
    TFormatsImpression formats(type, reference, fichier);
    std::set<std::string> vus;
    for (const TEntreeFormat& e : formats.Liste()) {
        Check(vus.insert(e.Texte).second);
        Check(fichier.SectionExists(e.Section));
    }
    for (int i = 0; i < static_cast<int>(formats.Liste().size()); ++i) {
        try {
            if (&type == &kFormatEtiquette) {
                const TParametresEtiquette p = LitEtiquette(formats, i);
                EnregistreEtiquette(formats, "Relu", p);
                const TParametresEtiquette r = LitEtiquette(formats, formats.Index(formats.TexteDe("Relu")));
                Check(std::fabs(r.NBC - std::round(p.NBC)) < 1e-9);
            } else {
                const TParametresEnveloppe p = LitEnveloppe(formats, i, false);
                EnregistreEnveloppe(formats, "Relu", p);
                const TParametresEnveloppe r =
                    LitEnveloppe(formats, formats.Index(formats.TexteDe("Relu")), false);
                Check(std::fabs(r.L1 - p.L1) < 1e-3 && r.Logo == p.Logo && r.TaillePapier == p.TaillePapier);
            }
        } catch (const EFormatImpression&) {
            // a value of the file that is no number: refused in words, nothing written
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string texte(reinterpret_cast<const char*>(data), size);
    const std::string reference = texte.substr(0, size / 2);
    const std::string base = texte.substr(size / 2);
    try {
        Essaie(kFormatEnveloppe, reference, base);
        Essaie(kFormatEtiquette, reference, base);
    } catch (const ardela::foundation::Error&) {
        // the sectioned reader's own refusals
    }
    try {
        (void)LitNombreFormat(texte, 0, "M1");
    } catch (const EFormatImpression&) {
    }
    return 0;
}
