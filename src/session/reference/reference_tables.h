#pragma once

// The reference-base tables of the session: screen settings, constants, named SQL queries, text
// files per base type, the chart of profit-making activities, label overrides, base types,
// keywords and their pairs, currencies and the update catalogue. Their class operations take
// the REST client of the base that holds the table.

#include "data/files/record_fichier_texte.h"
#include "data/orm/sql_record.h"
#include "foundation/descriptors/property_traits.h"
#include "foundation/errors/error.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ardela::data {
class TSQLRest;
}

namespace ardela::session {

using data::TID;
using foundation::TDateTime;

// Texts with an integer attached, as list controls hold their items.
using TListeObjets = std::vector<std::pair<std::string, std::int64_t>>;

// A form or frame as the screen settings see it. The Qt layer implements it over its widgets
// with its whitelist of properties: a property outside it is refused with an exception.
class IEcranParametrable {
public:
    virtual ~IEcranParametrable() = default;
    // The component's Name, the default screen name of its settings.
    virtual std::string Nom() const = 0;
    // Whether the form owns a component of that name (case ignored).
    virtual bool ExisteComposant(const std::string& nomObjet) const = 0;
    virtual bool AProprieteShowHint(const std::string& nomObjet) const = 0;
    virtual void SetPropriete(const std::string& nomObjet, const std::string& nomPropriete,
                              const std::string& valeur) = 0;
};

// A screen setting: the value of one property of one component of a screen, for a base type or
// for every one (0 or null).
class TSQLParametre : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLParametre, data::TSQLRecord)

public:
    foundation::TNullableInteger IdTypeBase;
    std::string NomEcran;
    std::string NomObjet;
    foundation::TNullableUTF8Text NomPropriete;
    foundation::JsonValue Valeur;

    // The value as text: a JSON text gives its characters, any other value its JSON form.
    std::string ValeurTexte() const;

    // The value of the setting without property of that screen and object; the base type's
    // row wins over the generic one; empty when there is none.
    static std::string GetParametreSt(data::TSQLRest& rest, const std::string& nomEcran,
                                      std::int64_t typeBase, const std::string& nomObjet);
    // Only "1" is true.
    static bool GetParametreBool(data::TSQLRest& rest, const std::string& nomEcran, std::int64_t typeBase,
                                 const std::string& nomObjet);
    // Applies the screen's settings with a property, read from the server: generic rows
    // before the base type's, so that the base type's value wins. An empty screen name is the
    // form's own name.
    static void InitEcran(data::TSQLRest& rest, IEcranParametrable& ecran, const std::string& nomEcran,
                          std::int64_t typeBase);
    // Writes the value of the row of that base type, screen, object and property.
    static void AddOrUpdate(data::TSQLRest& rest, std::int64_t typeBase, const std::string& valeur,
                            const std::string& nomPropriete, const std::string& nomObjet,
                            const std::string& nomEcran);
    // The text of the first item whose attached integer is the value (0 never matches);
    // "Erreur" when none.
    static std::string GetTexteFromObjetListe(const TListeObjets& liste, std::int64_t valeur);
};

// Applies settings rows, in their order, to the form: a row names a component (looked up when
// the name changes) and a property; a "Hint" also turns "ShowHint" on. Rows of a component the
// form lacks, and rows without a property, are skipped.
void AppliqueParametresEcran(const std::vector<std::unique_ptr<data::TSQLRecord>>& lignes,
                             IEcranParametrable& ecran);

enum class TTypeSerieConstante : std::uint8_t {
    tsc_Constante,
    tsc_ValeurInteger,
    tsc_ValeurString,
    tsc_SerieManuel,
    tsc_ConstanteIsole
};
ARDELA_ENUM_INFO(TTypeSerieConstante, "tsc_Constante", "tsc_ValeurInteger", "tsc_ValeurString",
                 "tsc_SerieManuel", "tsc_ConstanteIsole")

// A constant of a numbered series; a series head carries the series number.
class TSQLConstante : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLConstante, data::TSQLRecord)

public:
    std::string Constante;
    std::int32_t Serie = 0;
    std::string Texte;
    std::int32_t Valeur = 0;
    std::string Valeurst;
    TTypeSerieConstante TypeSerie = TTypeSerieConstante::tsc_Constante;

    // Whether the statistics publication is open: the date of the constant "Tessora" (added
    // with 15/02/2022 when missing) is before now; the date goes to `date`.
    static bool OuvertTessora(data::TSQLRest& rest, TDateTime& date);
};

class TSQLPlanLucratif : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLPlanLucratif, data::TSQLRecord)

public:
    std::int32_t Exercice = 0;
    std::int64_t IdTypeBase = 0;
    std::string Numero;
    std::string Intitule;

    // The most recent chart year not after the fiscal year; 0 when there is none.
    static std::int32_t GetReferenceExercice(data::TSQLRest& rest, std::int32_t exercice,
                                             std::int64_t typeBase);
    static bool IsCorrecteNumero(data::TSQLRest& rest, std::int32_t exercice, const std::string& numero,
                                 std::int64_t typeBase);
    // The activities of the reference year as lines "  " + number + " : " + title, CR between.
    static std::string GetListeLibelleTexte(data::TSQLRest& rest, std::int32_t exercice,
                                            std::int64_t typeBase);
};

// A field label of TableFormat replaced for a base type.
class TSQLTableFormatOverride : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLTableFormatOverride, data::TSQLRecord)

public:
    std::int64_t IDTableFormat = 0;
    std::int64_t IDTypeBase = 0;
    std::string DisplayLabel;
    std::string Commentaire;
};

class ETypeBase : public foundation::Error {
public:
    using Error::Error;
};

class TSQLTypeBase : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLTypeBase, data::TSQLRecord)

public:
    std::string Nom;
    std::string Directorie;
    bool Creable = false;
    bool Ouvrable = false;
    TDateTime DateMin; // 0: no lower bound
    bool IsTypePlanAssoc = false;
    bool UtiliseToutChampTerminauxPO = false;
    bool AutoriserCompteNonOfficiel = false;
    std::string CheminExportDocument;

    // Raises "Date invalide pour ce type de base." for a date before DateMin.
    void ValideExercice(TDateTime date) const;
};

class TSQLCoupleMot : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLCoupleMot, data::TSQLRecord)

public:
    std::int64_t IdMot1 = 0;
    std::int64_t IdMot2 = 0;
};

class TSQLDevise : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLDevise, data::TSQLRecord)

public:
    std::string Pays;
    std::string CurrencyName;
    std::string AlphabeticCode;
    std::int32_t NumericCode = 0;
    std::int32_t MinorUnit = 0;
    std::int32_t Fund = 0;
};

class TSQLMots : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLMots, data::TSQLRecord)

public:
    std::string Mot;
    std::string MotTri;
};

// A text file for a base type, or for every one (0 or null).
class TSQLFichierTexteBP : public data::TSQLFichierTexte {
    ARDELA_PERSISTENT(TSQLFichierTexteBP, data::TSQLFichierTexte)

public:
    foundation::TNullableInteger IdTypeBase;

    // The row of that name for the base type, else the one for 0, else the one whose type is
    // null; 0 when none.
    static TID GetID(data::TSQLRest& rest, const std::string& nomFichier, std::int64_t typeBase);
    static std::string GetTexte(data::TSQLRest& rest, const std::string& nomFichier, std::int64_t typeBase);
    static std::optional<std::string> GetFileContent(data::TSQLRest& rest, const std::string& nomFichier,
                                                     std::int64_t typeBase);
    // The content of the row of that ID of this table; none when the row does not exist.
    static std::optional<std::string> GetFileContent(data::TSQLRest& rest, TID id);
    // The disk file into the row found (or a new row) of the base type; answers its ID.
    static TID LoadFromDD(data::TSQLRest& rest, const std::string& fichier, std::int64_t typeBase);
    // The UTF-8 text stored in the system's ANSI code page under that name for the base type.
    static TID LoadFromString(data::TSQLRest& rest, const std::string& contenu, data::TVFormat format,
                              const std::string& nomFichier, std::int64_t typeBase);
};

// A program release of the update catalogue; its content holds the release notes as rich
// text, stored as HTML.
class TSQLMiseAjour : public data::TSQLFichierTexte {
    ARDELA_PERSISTENT(TSQLMiseAjour, data::TSQLFichierTexte)

public:
    std::string NomFichierExe;
    std::string Version;
    bool isObligatoire = false;
    bool ApplicableAlpha = false;
    bool ApplicableRelease = false;
    TDateTime DateMiseEnLigne;
    std::string DernierLogSVN;
    bool MessageArret = false;

    // The editor's document (HTML) as the notes of the existing row; nothing when it is missing.
    static void EditorToText(data::TSQLRest& rest, TID id, const std::string& documentHtml);
    // The notes (HTML) for the editor; empty, so that the editor is cleared, when there are none.
    static std::string TextToEditor(data::TSQLRest& rest, TID id);
    // The target's catalogue becomes the source's, IDs and notes included, in one batch: a
    // failure leaves the target as it was.
    static void RecopieTable(data::TSQLRest& source, data::TSQLRest& cible);
};

} // namespace ardela::session
