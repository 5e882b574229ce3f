/*
 * Reads a report's XML into a ReportTemplate, evaluates the sizes that script calls give, and
 * writes a template back as XML. Reading goes page, datasets, variables, script, bands, and ends
 * with checks across them; a bad value raises EReportTemplate. A size written as "[call]" leaves
 * its default in the field and an entry in Geometry, found again by band and object index, until
 * ResolveGeometry replaces it in a copy. Whoever inserts or removes bands or objects must shift
 * those indexes with the helpers near the end. SplitMemo serves the checks here as well as the
 * layout, so both understand a memo alike.
 */
#include "session/reports/report_template.h"

#include "foundation/core/value.h"
#include "foundation/text/base64.h"
#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"
#include "session/reports/formats_impression.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>
#include <utility>

namespace ardela::session {

namespace {

using foundation::Trim;

constexpr double kMaxPage = 2000; // mm: anything larger is not a sheet of paper

// Never returns, which lets functions such as Booleen and Choix end on this call without a value.
[[noreturn]] void Refuse(const std::string& detail)
{
    throw EReportTemplate("Format d'état non reconnu : " + detail);
}

// Where a size given by a script call of the element being read goes; none where only numbers
// are allowed.
struct Cible {
    // When null, a bracketed value is read as a number and so refused.
    std::vector<ReportGeometry>* Liste = nullptr;
    // Index in the template's bands, or -1 for the page.
    int Band = -1;
    // Index in the band's objects, or -1 for the band or page itself.
    int Object = -1;
};

// Has three ways out: the default when the attribute is absent, the default plus a Geometry entry
// for a script call, or the number itself once it is within the limits. The default is not checked
// against them.
double Nombre(const pugi::xml_node& node, const char* name, double defaut, double mini, double maxi,
              const Cible& cible = {})
{
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) {
        return defaut;
    }
    const std::string_view texte = attribute.value();
    // The length test keeps a lone "[" from counting as both ends; "[]" passes it and is refused
    // just below for its empty expression.
    if (cible.Liste != nullptr && texte.size() >= 2 && texte.front() == '[' && texte.back() == ']') {
        std::string expression = Trim(texte.substr(1, texte.size() - 2));
        if (expression.empty()) {
            Refuse(std::string("valeur \"") + attribute.value() + "\" de " + name + " dans <" + node.name() +
                   ">");
        }
        // The limits travel with the call, so that ResolveGeometry can hold its result to the same
        // range as a written number.
        cible.Liste->push_back({cible.Band, cible.Object, name, std::move(expression), mini, maxi});
        return defaut;
    }
    double valeur = 0;
    // from_chars ignores the locale and skips no blanks, and the whole text must be used up:
    // "12.5" passes, while "12,5", "12mm" and an empty attribute are refused. It also reads "inf"
    // and "nan", hence the isfinite test.
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
    if (erreur != std::errc() || fin != texte.data() + texte.size() || !std::isfinite(valeur) ||
        valeur < mini || valeur > maxi) {
        Refuse(std::string("valeur \"") + attribute.value() + "\" de " + name + " dans <" + node.name() +
               ">");
    }
    return valeur;
}

int Entier(const pugi::xml_node& node, const char* name, int defaut, int mini, int maxi, const Cible& cible)
{
    const double valeur = Nombre(node, name, defaut, mini, maxi, cible);
    // "3.0" is accepted as 3 and "2.5" is refused. The limits checked before keep the cast within
    // the range of int.
    if (valeur != std::floor(valeur)) {
        Refuse(std::string("valeur \"") + node.attribute(name).value() + "\" de " + name + " dans <" +
               node.name() + ">");
    }
    return static_cast<int>(valeur);
}

// A page of a known paper code takes its size, on its long side when landscape.
void AppliquePapier(ReportTemplate& report)
{
    // When the code yields no size, the width and height already in the template stay.
    if (const auto taille = TaillePapierWindows(report.PaperSize)) {
        report.PageWidth = taille->first;
        report.PageHeight = taille->second;
    }
    // Swaps only a page that is still upright, so applying it again changes nothing: 210 by 297
    // becomes 297 by 210 and stays so when a written template is read back.
    if (report.Landscape && report.PageWidth < report.PageHeight) {
        std::swap(report.PageWidth, report.PageHeight);
    }
}

// Needs the final sizes, so it runs on reading only when no page size comes from a script, and
// otherwise at the end of ResolveGeometry. Margins that use up the page exactly, such as 105 and
// 105 on 210, are refused too, which leaves a body larger than zero.
void VerifiePage(ReportTemplate& report)
{
    AppliquePapier(report);
    if (report.LeftMargin + report.RightMargin >= report.PageWidth ||
        report.TopMargin + report.BottomMargin >= report.PageHeight) {
        Refuse("marges plus grandes que la page");
    }
}

// An absent attribute and an empty one both read as false; a caller that wants another default
// must test for the attribute itself.
bool Booleen(const pugi::xml_node& node, const char* name)
{
    const std::string texte = node.attribute(name).value();
    if (texte.empty() || texte == "0" || foundation::SameText(texte, "False")) {
        return false;
    }
    if (texte == "1" || foundation::SameText(texte, "True")) {
        return true;
    }
    Refuse("valeur \"" + texte + "\" de " + name + " dans <" + node.name() + ">");
}

// A value of blanks alone counts as missing.
std::string Requis(const pugi::xml_node& node, const char* name)
{
    std::string texte = Trim(node.attribute(name).value());
    if (texte.empty()) {
        Refuse(std::string(name) + " manquant dans <" + node.name() + ">");
    }
    return texte;
}

// An absent or empty attribute takes the first entry of the table, so the order of a table that is
// passed here sets the default. Words match whatever their case; an unknown one is refused rather
// than replaced.
template <typename T, std::size_t N>
T Choix(const pugi::xml_node& node, const char* name, const std::array<std::pair<const char*, T>, N>& choix)
{
    const std::string texte = node.attribute(name).value();
    if (texte.empty()) {
        return choix.front().second;
    }
    for (const auto& [mot, valeur] : choix) {
        if (foundation::SameText(texte, mot)) {
            return valeur;
        }
    }
    Refuse("valeur \"" + texte + "\" de " + name + " dans <" + node.name() + ">");
}

// Serves both reading and writing. A kind left out of it would be written under the first name, as
// Mot falls back on that.
constexpr std::array<std::pair<const char*, ReportBandKind>, 9> kBandes{{
    {"ReportTitle", ReportBandKind::ReportTitle},
    {"PageHeader", ReportBandKind::PageHeader},
    {"GroupHeader", ReportBandKind::GroupHeader},
    {"MasterData", ReportBandKind::MasterData},
    {"DetailData", ReportBandKind::DetailData},
    {"MasterFooter", ReportBandKind::MasterFooter},
    {"GroupFooter", ReportBandKind::GroupFooter},
    {"ReportSummary", ReportBandKind::ReportSummary},
    {"PageFooter", ReportBandKind::PageFooter},
}};

// Left stands first because it is what a memo without an alignment gets.
constexpr std::array<std::pair<const char*, ReportAlignment>, 4> kAlignements{{
    {"Left", ReportAlignment::Left},
    {"Center", ReportAlignment::Center},
    {"Right", ReportAlignment::Right},
    {"Justify", ReportAlignment::Justify},
}};

// None must stay first: an object that names no format kind prints its values as plain text.
constexpr std::array<std::pair<const char*, DisplayFormatKind>, 3> kFormats{{
    {"None", DisplayFormatKind::None},
    {"Numeric", DisplayFormatKind::Numeric},
    {"Date", DisplayFormatKind::Date},
}};

constexpr std::array<std::pair<const char*, ReportObjectKind>, 4> kObjets{{
    {"Text", ReportObjectKind::Text},
    {"Line", ReportObjectKind::Line},
    {"Frame", ReportObjectKind::Frame},
    {"Image", ReportObjectKind::Image},
}};

// The word of a value in its table (the first when the table lacks it).
template <typename T, std::size_t N>
const char* Mot(const std::array<std::pair<const char*, T>, N>& table, T valeur)
{
    for (const auto& [mot, v] : table) {
        if (v == valeur) {
            return mot;
        }
    }
    return table.front().first;
}

// Compares element names exactly, with case, unlike the words of attributes.
std::optional<ReportBandKind> KindOfBand(std::string_view name)
{
    for (const auto& [mot, kind] : kBandes) {
        if (name == mot) {
            return kind;
        }
    }
    return std::nullopt;
}

// `Facture."Numero"`: the dataset and the field, or nothing when the text is not of that form.
std::optional<std::pair<std::string, std::string>> ChampQualifie(const std::string& texte)
{
    // The shortest form, A."b", has 5 characters with the point at 1, which is why 4 more than the
    // point are required.
    const auto point = texte.find(".\"");
    if (point == std::string::npos || point == 0 || texte.size() < point + 4 || texte.back() != '"') {
        return std::nullopt;
    }
    // In Facture."Numero" the point is at 7 and the length is 16, so 6 characters are taken from
    // position 9: Numero.
    std::string champ = texte.substr(point + 2, texte.size() - point - 3);
    // A second quoted part, as in A."b" + B."c", leaves a quote inside the name, so the text is
    // not taken for a single field.
    if (champ.empty() || champ.find('"') != std::string::npos) {
        return std::nullopt;
    }
    return std::make_pair(Trim(texte.substr(0, point)), std::move(champ));
}

// The order of the tests decides the meaning: fixed words, then SUM, a qualified field, a script
// call, and last a variable. The text must come trimmed, as SplitMemo passes it. The fixed words
// are matched with their case, so "date" is looked for among the variables.
ReportExpression Expression(const std::string& texte)
{
    ReportExpression expression;
    if (texte == "Page#") {
        expression.Type = ReportExpression::Kind::Page;
        return expression;
    }
    if (texte == "TotalPages#") {
        expression.Type = ReportExpression::Kind::TotalPages;
        return expression;
    }
    if (texte == "Date") {
        expression.Type = ReportExpression::Kind::Date;
        return expression;
    }
    std::string champ = texte;
    // An empty text fails the first comparison, so back() is not reached for it.
    // SUM(Ligne."Total") leaves Ligne."Total" to be split like any field.
    if (foundation::SameText(texte.substr(0, 4), "SUM(") && texte.back() == ')') {
        expression.Type = ReportExpression::Kind::Sum;
        champ = Trim(texte.substr(4, texte.size() - 5));
    } else {
        // Provisional: the tests below turn it into a script call or a variable when the text is
        // no qualified field.
        expression.Type = ReportExpression::Kind::Field;
    }
    if (const auto qualifie = ChampQualifie(champ)) {
        expression.DataSet = qualifie->first;
        expression.Name = qualifie->second;
        return expression;
    }
    if (expression.Type == ReportExpression::Kind::Sum) {
        Refuse("SUM attend un champ Dataset.\"Champ\" : [" + texte + "]");
    }
    // A call is a name of letters, digits and underscores that does not start with a digit,
    // followed by parentheses up to the end. The whole text is kept, arguments included, because
    // the script callback receives it as it stands.
    if (const auto ouvre = champ.find('(');
        ouvre != std::string::npos && ouvre > 0 && champ.back() == ')' &&
        champ.substr(0, ouvre).find_first_not_of(
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos &&
        std::isdigit(static_cast<unsigned char>(champ[0])) == 0) {
        expression.Type = ReportExpression::Kind::Script;
        expression.Name = champ;
        return expression;
    }
    // Excluding blanks, points, quotes and brackets catches a badly written field or call here,
    // instead of reporting it as a variable nobody declared.
    const bool nom = !champ.empty() && champ.find_first_of(" .\"()[]") == std::string::npos;
    if (!nom) {
        Refuse("expression [" + texte + "]");
    }
    expression.Type = ReportExpression::Kind::Variable;
    expression.Name = champ;
    return expression;
}

// The expressions of a memo must name what the template holds.
void VerifieMemo(const ReportTemplate& report, const std::string& memo)
{
    // Splitting also refuses a malformed memo. Whether a field exists in its dataset is not tested
    // here, since the columns are known only once rows are read; the layout raises for it then.
    for (const MemoPart& part : SplitMemo(memo)) {
        if (!part.Expression) {
            continue;
        }
        const ReportExpression& e = *part.Expression;
        const bool champ = e.Type == ReportExpression::Kind::Field || e.Type == ReportExpression::Kind::Sum;
        if (champ && report.DataSet(e.DataSet) == nullptr) {
            Refuse("dataset inconnu \"" + e.DataSet + "\"");
        }
        if (e.Type == ReportExpression::Kind::Variable) {
            bool connue = false;
            for (const ReportVariable& v : report.Variables) {
                // Names match whatever their case, in line with the layout, which looks variables
                // up in capitals.
                connue = connue || foundation::SameText(v.Name, e.Name);
            }
            if (!connue) {
                Refuse("variable inconnue \"" + e.Name + "\"");
            }
        }
    }
}

// Reads what all objects share first, then returns early for images, lines and frames, so text
// attributes on those are ignored. EcritObjet follows the same sequence and must use the same
// attribute names.
ReportObjectDef LitObjet(const pugi::xml_node& node, const Cible& cible)
{
    ReportObjectDef def;
    ReportObject& o = def.Object;
    const std::string_view nom = node.name();
    const auto kind =
        std::find_if(kObjets.begin(), kObjets.end(), [nom](const auto& k) { return nom == k.first; });
    if (kind == kObjets.end()) {
        Refuse("objet <" + std::string(nom) + ">");
    }
    o.Kind = kind->second;
    // Negative positions and sizes are accepted, down to -2000. Each of these four may also be a
    // script call, recorded under this object's indexes.
    o.Left = Nombre(node, "Left", 0, -kMaxPage, kMaxPage, cible);
    o.Top = Nombre(node, "Top", 0, -kMaxPage, kMaxPage, cible);
    o.Width = Nombre(node, "Width", 0, -kMaxPage, kMaxPage, cible);
    o.Height = Nombre(node, "Height", 0, -kMaxPage, kMaxPage, cible);
    // Takes numbers only, as no target for a call is passed. Without the attribute, a text has no
    // border and the other kinds get 0.2.
    o.BorderWidth = Nombre(node, "BorderWidth", o.Kind == ReportObjectKind::Text ? 0 : 0.2, 0, 50);
    o.Color = node.attribute("Color").value();
    o.FillColor = node.attribute("FillColor").value();
    if (o.Kind == ReportObjectKind::Image) {
        const std::string base64 = node.child_value();
        // the tolerant decoder reads anything: a text that is not base64 would give garbage
        std::string propre;
        for (const char c : base64) {
            if (static_cast<unsigned char>(c) <= 32) {
                continue; // line breaks of a long text
            }
            // Both the usual base64 alphabet and the one with "-" and "_" pass.
            if (c != '=' && std::isalnum(static_cast<unsigned char>(c)) == 0 &&
                std::string_view("+/-_").find(c) == std::string_view::npos) {
                Refuse("image illisible");
            }
            propre += c;
        }
        // For an image, Content holds the decoded bytes, not text; writing encodes them again.
        o.Content = foundation::Base64Decode(propre);
        return def;
    }
    if (o.Kind != ReportObjectKind::Text) {
        return def;
    }
    o.Content = node.child_value();
    // An absent font keeps the default of ReportObject, while an attribute that is present but
    // blank is refused.
    if (node.attribute("FontName")) {
        o.FontName = Requis(node, "FontName");
    }
    o.FontSize = Nombre(node, "FontSize", o.FontSize, 1, 500, cible);
    o.Bold = Booleen(node, "Bold");
    o.Italic = Booleen(node, "Italic");
    o.Underline = Booleen(node, "Underline");
    // True when absent, unlike the three flags above, so the presence of the attribute must be
    // tested before Booleen.
    o.WordWrap = !node.attribute("WordWrap") || Booleen(node, "WordWrap");
    o.Alignment = Choix(node, "Alignment", kAlignements);
    def.DisplayFormat = node.attribute("DisplayFormat").value();
    def.FormatKind = Choix(node, "DisplayFormatKind", kFormats);
    // Without this test, a numeric or date kind would reach the formatter with an empty pattern.
    if (def.FormatKind != DisplayFormatKind::None && def.DisplayFormat.empty()) {
        Refuse("DisplayFormat manquant");
    }
    return def;
}

// An empty text is no identifier; a leading digit is allowed.
bool Identifiant(std::string_view texte)
{
    for (const char c : texte) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_') {
            return false;
        }
    }
    return !texte.empty();
}

// "Nom, Date desc": fields, each with an optional direction.
void VerifieOrdre(const ReportDataSetDef& ds)
{
    std::size_t debut = 0;
    // The comparison includes the end so that a trailing comma yields one more part: "Nom," gives
    // "Nom", then an empty part, which is refused. A clause that is blank as a whole passes.
    while (debut <= ds.OrderClause.size()) {
        const auto virgule = std::min(ds.OrderClause.find(',', debut), ds.OrderClause.size());
        const std::string partie = Trim(ds.OrderClause.substr(debut, virgule - debut));
        const auto blanc = partie.find(' ');
        // Everything after the first blank must be the direction: "Date desc" gives "desc", and
        // "Date desc x" is refused.
        const std::string sens = blanc == std::string::npos ? std::string() : Trim(partie.substr(blanc));
        const bool vide = partie.empty() && Trim(ds.OrderClause).empty();
        if (!vide &&
            (!Identifiant(partie.substr(0, blanc)) ||
             !(sens.empty() || foundation::SameText(sens, "ASC") || foundation::SameText(sens, "DESC")))) {
            Refuse("OrderClause \"" + ds.OrderClause + "\" de \"" + ds.Name + "\"");
        }
        debut = virgule + 1;
    }
}

void LitDataSets(const pugi::xml_node& node, ReportTemplate& report)
{
    for (const pugi::xml_node& q : node.children()) {
        // Comments between the elements are nodes too and are skipped.
        if (q.type() != pugi::node_element) {
            continue;
        }
        ReportDataSetDef ds;
        if (std::string_view(q.name()) == "Memory") {
            ds.Kind = ReportDataSetKind::Memory;
        } else if (std::string_view(q.name()) != "Query") {
            Refuse("dataset <" + std::string(q.name()) + ">");
        }
        ds.Name = Requis(q, "Name");
        // the name also names its CSV file: an identifier, never a path
        if (!Identifiant(ds.Name)) {
            Refuse("nom de dataset \"" + ds.Name + "\"");
        }
        // The lookup ignores case, so "Lignes" and "LIGNES" clash. It must run before this dataset
        // is added, or it would find itself.
        if (report.DataSet(ds.Name) != nullptr) {
            Refuse("dataset \"" + ds.Name + "\" en double");
        }
        ds.Master = Trim(q.attribute("Master").value());
        ds.CanExport = Booleen(q, "CanExport");
        if (ds.Kind == ReportDataSetKind::Query) {
            ds.SQL = q.child_value("SQL");
            ds.ShowFilterDialog = Booleen(q, "ShowFilterDialog");
            ds.FilterName = q.attribute("FilterName").value();
            ds.NomEtat = q.attribute("NomEtat").value();
        } else {
            // An absent table name falls back on the dataset's own name; one that is present but
            // blank is refused.
            ds.TableName = q.attribute("TableName") ? Requis(q, "TableName") : ds.Name;
            ds.OrderClause = q.attribute("OrderClause").value();
            VerifieOrdre(ds);
        }
        for (const pugi::xml_node& p : q.children("Parameter")) {
            ds.Parameters.push_back({Requis(p, "Name"), Requis(p, "Field")});
        }
        // A dataset that names itself as master is refused here as well, since it is added only
        // after this check.
        if (!ds.Master.empty() && report.DataSet(ds.Master) == nullptr) {
            // a master is declared before its details, so that no chain can loop
            Refuse("maître inconnu \"" + ds.Master + "\" de \"" + ds.Name + "\"");
        }
        // Parameters take their values from the master's current row, so without a master they
        // would have no source.
        if (ds.Master.empty() && !ds.Parameters.empty()) {
            Refuse("paramètres sans maître dans \"" + ds.Name + "\"");
        }
        report.DataSets.push_back(std::move(ds));
    }
}

// Runs once all bands are read, so they may stand in any order in the file.
void VerifieBandes(const ReportTemplate& report)
{
    const ReportBandDef* master = report.Band(ReportBandKind::MasterData);
    const ReportBandDef* detail = report.Band(ReportBandKind::DetailData);
    for (const ReportBandDef& band : report.Bands) {
        const bool avecDataSet =
            band.Kind == ReportBandKind::MasterData || band.Kind == ReportBandKind::DetailData;
        // A master or detail band without a dataset name is refused here too, because no dataset
        // has an empty name.
        if (avecDataSet && report.DataSet(band.DataSet) == nullptr) {
            Refuse("dataset inconnu \"" + band.DataSet + "\" de la bande");
        }
        // The layout places these bands only while it walks the master's rows.
        const bool suitMaster =
            band.Kind == ReportBandKind::DetailData || band.Kind == ReportBandKind::MasterFooter ||
            band.Kind == ReportBandKind::GroupHeader || band.Kind == ReportBandKind::GroupFooter;
        if (suitMaster && master == nullptr) {
            Refuse("bande sans MasterData");
        }
        for (const ReportObjectDef& o : band.Objects) {
            if (o.Object.Kind == ReportObjectKind::Text) {
                VerifieMemo(report, o.Object.Content);
            }
        }
    }
    // Both pointers followed here were proved by the loop above: the detail's dataset exists, and
    // a detail implies a master band. This test has to stay after it.
    if (detail != nullptr &&
        !foundation::SameText(report.DataSet(detail->DataSet)->Master, master->DataSet)) {
        Refuse("le dataset de DetailData doit avoir pour maître celui de MasterData");
    }
    if (master != nullptr && !report.DataSet(master->DataSet)->Master.empty()) {
        Refuse("le dataset de MasterData ne peut avoir de maître");
    }
    // The end of a group is found through the header's Condition, so a footer alone would have no
    // field to follow.
    if (report.Band(ReportBandKind::GroupFooter) != nullptr &&
        report.Band(ReportBandKind::GroupHeader) == nullptr) {
        Refuse("GroupFooter sans GroupHeader");
    }
}

} // namespace

// Returns the first band of the kind; reading refuses a second one. The pointer goes stale when
// Bands grows or is reordered.
const ReportBandDef* ReportTemplate::Band(ReportBandKind kind) const
{
    for (const ReportBandDef& band : Bands) {
        if (band.Kind == kind) {
            return &band;
        }
    }
    return nullptr;
}

// A script block or a scripted size is enough, even if no memo calls a function. Otherwise the
// memos are parsed, which raises EReportTemplate for a malformed one.
bool ReportTemplate::UsesScript() const
{
    if (!Script.empty() || !Geometry.empty()) {
        return true;
    }
    for (const ReportBandDef& band : Bands) {
        for (const ReportObjectDef& o : band.Objects) {
            if (o.Object.Kind != ReportObjectKind::Text) {
                continue;
            }
            for (const MemoPart& part : SplitMemo(o.Object.Content)) {
                if (part.Expression && part.Expression->Type == ReportExpression::Kind::Script) {
                    return true;
                }
            }
        }
    }
    return false;
}

// Ignores case and returns nullptr for an unknown name. The pointer is valid only until DataSets
// changes.
const ReportDataSetDef* ReportTemplate::DataSet(std::string_view name) const
{
    for (const ReportDataSetDef& ds : DataSets) {
        if (foundation::SameText(ds.Name, name)) {
            return &ds;
        }
    }
    return nullptr;
}

// Cuts a memo into literals and expressions in their order: "Page [Page#]/[TotalPages#]" gives
// "Page ", the page, "/" and the total. An empty memo gives no parts, and a "]" without a "["
// before it stays plain text.
std::vector<MemoPart> SplitMemo(std::string_view memo)
{
    std::vector<MemoPart> parts;
    std::size_t debut = 0;
    while (debut < memo.size()) {
        const auto ouvre = memo.find('[', debut);
        if (ouvre == std::string_view::npos) {
            parts.push_back({std::string(memo.substr(debut)), std::nullopt});
            break;
        }
        if (ouvre > debut) {
            parts.push_back({std::string(memo.substr(debut, ouvre - debut)), std::nullopt});
        }
        // The first "]" closes the expression, so brackets do not nest and the argument of a call
        // cannot contain one.
        const auto ferme = memo.find(']', ouvre);
        if (ferme == std::string_view::npos) {
            Refuse("\"[\" sans \"]\" dans \"" + std::string(memo) + "\"");
        }
        parts.push_back({{}, Expression(Trim(memo.substr(ouvre + 1, ferme - ouvre - 1)))});
        debut = ferme + 1;
    }
    return parts;
}

// Builds the template in one pass and returns it only when every check has passed; any refusal
// leaves by exception, so a caller never sees half a template.
ReportTemplate ReadReportTemplate(std::string_view xml)
{
    pugi::xml_document document;
    // a memo of blanks alone keeps its blanks
    const pugi::xml_parse_result lu = document.load_buffer(
        xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    if (!lu) {
        Refuse(lu.description());
    }
    const pugi::xml_node racine = document.document_element();
    if (std::string_view(racine.name()) != "Report") {
        Refuse("élément racine <" + std::string(racine.name()) + ">");
    }
    ReportTemplate report;
    report.Name = racine.attribute("Name").value();
    // Without a Page element, the sizes and margins that ReportTemplate starts with remain.
    if (const pugi::xml_node page = racine.child("Page")) {
        const Cible cible{&report.Geometry, -1, -1};
        report.PageWidth = Nombre(page, "Width", report.PageWidth, 10, kMaxPage, cible);
        report.PageHeight = Nombre(page, "Height", report.PageHeight, 10, kMaxPage, cible);
        using Orientation = std::pair<const char*, bool>;
        report.Landscape = Choix(page, "Orientation",
                                 std::array<Orientation, 2>{{{"Portrait", false}, {"Landscape", true}}});
        report.PaperSize = Entier(page, "PaperSize", 0, 0, 1000, cible);
        report.LeftMargin = Nombre(page, "LeftMargin", report.LeftMargin, 0, kMaxPage, cible);
        report.TopMargin = Nombre(page, "TopMargin", report.TopMargin, 0, kMaxPage, cible);
        report.RightMargin = Nombre(page, "RightMargin", report.RightMargin, 0, kMaxPage, cible);
        report.BottomMargin = Nombre(page, "BottomMargin", report.BottomMargin, 0, kMaxPage, cible);
    }
    // Only the page has been read so far, so any entry here is a page size still to be computed.
    // Checking margins against a default would then be pointless, and the paper code itself may be
    // one of the calls.
    if (report.Geometry.empty()) {
        VerifiePage(report);
    }
    // A missing element gives an empty node without children, so a template may leave out
    // datasets, variables, script or bands.
    LitDataSets(racine.child("DataSets"), report);
    for (const pugi::xml_node& v : racine.child("Variables").children("Variable")) {
        report.Variables.push_back({Requis(v, "Name"), v.attribute("Value").value()});
    }
    report.Script = racine.child("Script").child_value();
    for (const pugi::xml_node& b : racine.child("Bands").children()) {
        if (b.type() != pugi::node_element) {
            continue;
        }
        const auto kind = KindOfBand(b.name());
        if (!kind) {
            Refuse("bande <" + std::string(b.name()) + ">");
        }
        if (report.Band(*kind) != nullptr) {
            Refuse("bande <" + std::string(b.name()) + "> en double");
        }
        ReportBandDef band;
        band.Kind = *kind;
        // The index this band will have once it is added at the end of the loop; its calls are
        // recorded before that.
        const Cible cible{&report.Geometry, static_cast<int>(report.Bands.size()), -1};
        // Calls of the page are recorded before those of the bands, so the first entry alone tells
        // whether the page depends on a script. In that case the height gets only the general
        // limit, and ResolveGeometry makes the exact test.
        const bool pageParScript = !report.Geometry.empty() && report.Geometry.front().Band < 0;
        // On a page 297 high with margins of 10, a band may be up to 277 high. The page header and
        // footer are not deducted.
        band.Height = Nombre(
            b, "Height", 0, 0,
            pageParScript ? kMaxPage : report.PageHeight - report.TopMargin - report.BottomMargin, cible);
        band.DataSet = Trim(b.attribute("DataSet").value());
        // The mere presence of one of these counts, even with its default value.
        const bool etiquettes = b.attribute("Columns") || b.attribute("ColumnWidth") ||
                                b.attribute("ColumnGap") || b.attribute("RowGap") ||
                                b.attribute("StartNewPage");
        if (etiquettes && band.Kind != ReportBandKind::MasterData) {
            Refuse("colonnes ou saut de page dans <" + std::string(b.name()) + ">");
        }
        band.Columns = Entier(b, "Columns", 1, 1, 100, cible);
        band.ColumnWidth = Nombre(b, "ColumnWidth", 0, 0, kMaxPage, cible);
        band.ColumnGap = Nombre(b, "ColumnGap", 0, -kMaxPage, kMaxPage, cible);
        band.RowGap = Nombre(b, "RowGap", 0, -kMaxPage, kMaxPage, cible);
        band.StartNewPage = Booleen(b, "StartNewPage");
        // The Condition names the field of the master's rows whose change starts a new group.
        if (band.Kind == ReportBandKind::GroupHeader) {
            band.Condition = Requis(b, "Condition");
        }
        for (const pugi::xml_node& o : b.children()) {
            if (o.type() == pugi::node_element) {
                // The number of objects before the addition is the index of the new one, which its
                // script calls are recorded under.
                band.Objects.push_back(
                    LitObjet(o, {&report.Geometry, cible.Band, static_cast<int>(band.Objects.size())}));
            }
        }
        report.Bands.push_back(std::move(band));
    }
    // Comes last because memos and bands refer to datasets, variables and other bands.
    VerifieBandes(report);
    return report;
}

// Works on a copy, so the template passed in keeps its calls and can be resolved again with other
// values or written back unchanged. The result holds plain numbers and no calls.
ReportTemplate ResolveGeometry(const ReportTemplate& Template,
                               const std::function<foundation::Value(const std::string& Expression)>& Script)
{
    ReportTemplate r = Template;
    r.Geometry.clear();
    for (const ReportGeometry& g : Template.Geometry) {
        const foundation::Value v = Script(g.Expression);
        double x = 0;
        try {
            // A script may answer with a number or with a text that stands for one. A failure of
            // either conversion is reported with the attribute and the call that gave it.
            x = v.IsText() ? LitNombreFormat(v.ToText(), 0, g.Attribute) : v.ToDouble();
        } catch (const foundation::Error&) {
            Refuse("valeur \"" + v.ToText() + "\" de " + g.Attribute + " donnée par [" + g.Expression + "]");
        }
        const bool entier = g.Attribute == "Columns" || g.Attribute == "PaperSize";
        // The same limits that a written number meets on reading, and whole numbers for the two
        // attributes stored as integers: 2.5 columns are refused.
        if (!std::isfinite(x) || x < g.Min || x > g.Max || (entier && x != std::floor(x))) {
            Refuse("valeur " + v.ToText() + " de " + g.Attribute + " donnée par [" + g.Expression + "]");
        }
        if (g.Band < 0) {
            // The pointers lead into the copy. PaperSize is an integer, so it is set apart from
            // this table of doubles.
            const std::pair<const char*, double*> champs[] = {
                {"Width", &r.PageWidth},         {"Height", &r.PageHeight},
                {"LeftMargin", &r.LeftMargin},   {"TopMargin", &r.TopMargin},
                {"RightMargin", &r.RightMargin}, {"BottomMargin", &r.BottomMargin}};
            if (g.Attribute == "PaperSize") {
                r.PaperSize = static_cast<int>(x);
            }
            for (const auto& [nom, champ] : champs) {
                if (g.Attribute == nom) {
                    *champ = x;
                }
            }
            continue;
        }
        // An index that no longer matches the bands raises std::out_of_range instead of writing
        // outside them.
        ReportBandDef& band = r.Bands.at(static_cast<std::size_t>(g.Band));
        if (g.Object < 0) {
            const std::pair<const char*, double*> champs[] = {{"Height", &band.Height},
                                                              {"ColumnWidth", &band.ColumnWidth},
                                                              {"ColumnGap", &band.ColumnGap},
                                                              {"RowGap", &band.RowGap}};
            if (g.Attribute == "Columns") {
                band.Columns = static_cast<int>(x);
            }
            for (const auto& [nom, champ] : champs) {
                if (g.Attribute == nom) {
                    *champ = x;
                }
            }
            continue;
        }
        ReportObject& o = band.Objects.at(static_cast<std::size_t>(g.Object)).Object;
        const std::pair<const char*, double*> champs[] = {{"Left", &o.Left},
                                                          {"Top", &o.Top},
                                                          {"Width", &o.Width},
                                                          {"Height", &o.Height},
                                                          {"FontSize", &o.FontSize}};
        for (const auto& [nom, champ] : champs) {
            if (g.Attribute == nom) {
                *champ = x;
            }
        }
    }
    // Waits until every call has been applied, since the paper size, the orientation and the
    // margins act on each other: a known paper code replaces whatever width and height were
    // computed.
    VerifiePage(r);
    // Repeats the height test of reading for all bands, because a scripted page may have turned
    // out smaller than a height written as a number.
    for (const ReportBandDef& band : r.Bands) {
        if (band.Height > r.PageHeight - r.TopMargin - r.BottomMargin) {
            Refuse("bande plus haute que la page");
        }
    }
    return r;
}

namespace {

// to_chars gives the shortest text that reads back as the same double, with a point whatever the
// locale: 0.1 is written "0.1". This matches from_chars in Nombre.
std::string Texte(double valeur)
{
    std::array<char, 32> tampon{};
    const auto [fin, erreur] = std::to_chars(tampon.data(), tampon.data() + tampon.size(), valeur);
    return std::string(tampon.data(), erreur == std::errc() ? fin : tampon.data());
}

void Ecrit(pugi::xml_node& node, const char* name, const std::string& valeur)
{
    node.append_attribute(name).set_value(valeur.c_str());
}
void Ecrit(pugi::xml_node& node, const char* name, double valeur)
{
    Ecrit(node, name, Texte(valeur));
}
void Ecrit(pugi::xml_node& node, const char* name, bool valeur)
{
    Ecrit(node, name, std::string(valeur ? "1" : "0"));
}
// Needed beside the others: a plain literal would otherwise prefer the conversion to bool over the
// one to std::string and be written as "1".
void Ecrit(pugi::xml_node& node, const char* name, const char* valeur)
{
    Ecrit(node, name, std::string(valeur));
}

// The node is a handle, so passing it by value still changes the document. An empty text adds no
// child and reads back as empty.
void Contenu(pugi::xml_node node, const std::string& texte)
{
    if (!texte.empty()) {
        node.append_child(pugi::node_pcdata).set_value(texte.c_str());
    }
}

// The size as a number, or as the script call that gives it.
void EcritTaille(pugi::xml_node& node, const char* name, double valeur, const ReportTemplate& report,
                 int band, int object)
{
    // The call is looked for before the number is used, because the field of a scripted size holds
    // only a default.
    const auto appel =
        std::find_if(report.Geometry.begin(), report.Geometry.end(), [&](const ReportGeometry& g) {
            return g.Band == band && g.Object == object && g.Attribute == name;
        });
    if (appel != report.Geometry.end()) {
        // Puts back the brackets that Nombre removed.
        Ecrit(node, name, "[" + appel->Expression + "]");
    } else {
        Ecrit(node, name, valeur);
    }
}

// Lets the writer keep an attribute whose number looks like a default but which has a call;
// leaving it out would lose the call.
bool AUnAppel(const ReportTemplate& report, int band, int object, std::string_view name)
{
    return std::any_of(report.Geometry.begin(), report.Geometry.end(), [&](const ReportGeometry& g) {
        return g.Band == band && g.Object == object && g.Attribute == name;
    });
}

void EcritObjet(pugi::xml_node parent, const ReportObjectDef& def, const ReportTemplate& report, int band,
                int object)
{
    const ReportObject& o = def.Object;
    pugi::xml_node node = parent.append_child(Mot(kObjets, o.Kind));
    EcritTaille(node, "Left", o.Left, report, band, object);
    EcritTaille(node, "Top", o.Top, report, band, object);
    EcritTaille(node, "Width", o.Width, report, band, object);
    EcritTaille(node, "Height", o.Height, report, band, object);
    // Written as a plain number, since reading accepts no call for it.
    Ecrit(node, "BorderWidth", o.BorderWidth);
    Ecrit(node, "Color", o.Color);
    Ecrit(node, "FillColor", o.FillColor);
    if (o.Kind == ReportObjectKind::Image) {
        // The reverse of the decoding in LitObjet; raw image bytes could not stand in XML text.
        Contenu(node, foundation::Base64Encode(o.Content));
        return;
    }
    if (o.Kind != ReportObjectKind::Text) {
        return;
    }
    Ecrit(node, "FontName", o.FontName);
    EcritTaille(node, "FontSize", o.FontSize, report, band, object);
    Ecrit(node, "Bold", o.Bold);
    Ecrit(node, "Italic", o.Italic);
    Ecrit(node, "Underline", o.Underline);
    Ecrit(node, "WordWrap", o.WordWrap);
    Ecrit(node, "Alignment", Mot(kAlignements, o.Alignment));
    Ecrit(node, "DisplayFormatKind", Mot(kFormats, def.FormatKind));
    Ecrit(node, "DisplayFormat", def.DisplayFormat);
    Contenu(node, o.Content);
}

} // namespace

// Drops the calls of the given attributes so that the numbers in the fields count from then on.
// Otherwise writing would put the call back and resolving would overwrite the number. Band and
// Object follow the -1 convention for the page and the band itself.
void FixeGeometrie(ReportTemplate& Template, int Band, int Object,
                   std::initializer_list<std::string_view> Attributes)
{
    std::erase_if(Template.Geometry, [&](const ReportGeometry& g) {
        return g.Band == Band && g.Object == Object &&
               std::find(Attributes.begin(), Attributes.end(), g.Attribute) != Attributes.end();
    });
}

// Keeps calls with their bands after an insertion: for a band inserted at 1, the entries of bands
// 1 and 2 move to 2 and 3. Page entries, at -1, stay.
void GeometrieBandeInseree(ReportTemplate& Template, int Band)
{
    for (ReportGeometry& g : Template.Geometry) {
        if (g.Band >= Band) {
            ++g.Band;
        }
    }
}

// A negative Object means the whole band with its objects; later bands then move down by one.
// Otherwise only later objects of the same band move: without object 1, objects 2 and 3 become 1
// and 2. The entries are erased before the shift, as a shifted one would take the removed index
// and be erased too.
void GeometrieSupprimee(ReportTemplate& Template, int Band, int Object)
{
    std::erase_if(Template.Geometry, [&](const ReportGeometry& g) {
        return g.Band == Band && (Object < 0 || g.Object == Object);
    });
    for (ReportGeometry& g : Template.Geometry) {
        if (Object < 0 && g.Band > Band) {
            --g.Band;
        } else if (Object >= 0 && g.Band == Band && g.Object > Object) {
            --g.Object;
        }
    }
}

// Uses the table that reading uses, so a written name is recognised again.
const char* NomBande(ReportBandKind kind)
{
    return Mot(kBandes, kind);
}

// Writes what ReadReportTemplate reads, under the same names, and leaves out several values that
// equal the defaults. Datasets keep their order, which reading relies on to find a master before
// its details.
std::string WriteReportTemplate(const ReportTemplate& report)
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("UTF-8");
    pugi::xml_node racine = document.append_child("Report");
    Ecrit(racine, "Name", report.Name);
    pugi::xml_node page = racine.append_child("Page");
    EcritTaille(page, "Width", report.PageWidth, report, -1, -1);
    EcritTaille(page, "Height", report.PageHeight, report, -1, -1);
    // Portrait is what reading assumes, so only landscape is written; the sizes above are already
    // turned.
    if (report.Landscape) {
        Ecrit(page, "Orientation", "Landscape");
    }
    if (report.PaperSize != 0 || AUnAppel(report, -1, -1, "PaperSize")) {
        EcritTaille(page, "PaperSize", report.PaperSize, report, -1, -1);
    }
    EcritTaille(page, "LeftMargin", report.LeftMargin, report, -1, -1);
    EcritTaille(page, "TopMargin", report.TopMargin, report, -1, -1);
    EcritTaille(page, "RightMargin", report.RightMargin, report, -1, -1);
    EcritTaille(page, "BottomMargin", report.BottomMargin, report, -1, -1);
    if (!report.DataSets.empty()) {
        pugi::xml_node datasets = racine.append_child("DataSets");
        for (const ReportDataSetDef& ds : report.DataSets) {
            // The two kinds carry different attributes, and reading looks only at those of the
            // kind the element names.
            const bool requete = ds.Kind == ReportDataSetKind::Query;
            pugi::xml_node node = datasets.append_child(requete ? "Query" : "Memory");
            Ecrit(node, "Name", ds.Name);
            Ecrit(node, "Master", ds.Master);
            Ecrit(node, "CanExport", ds.CanExport);
            if (requete) {
                Ecrit(node, "ShowFilterDialog", ds.ShowFilterDialog);
                Ecrit(node, "FilterName", ds.FilterName);
                Ecrit(node, "NomEtat", ds.NomEtat);
                Contenu(node.append_child("SQL"), ds.SQL);
            } else {
                Ecrit(node, "TableName", ds.TableName);
                Ecrit(node, "OrderClause", ds.OrderClause);
            }
            for (const ReportParameter& p : ds.Parameters) {
                pugi::xml_node parametre = node.append_child("Parameter");
                Ecrit(parametre, "Name", p.Name);
                Ecrit(parametre, "Field", p.Field);
            }
        }
    }
    if (!report.Variables.empty()) {
        pugi::xml_node variables = racine.append_child("Variables");
        for (const ReportVariable& v : report.Variables) {
            pugi::xml_node node = variables.append_child("Variable");
            Ecrit(node, "Name", v.Name);
            Ecrit(node, "Value", v.Value);
        }
    }
    if (!report.Script.empty()) {
        Contenu(racine.append_child("Script"), report.Script);
    }
    if (!report.Bands.empty()) {
        pugi::xml_node bandes = racine.append_child("Bands");
        for (std::size_t b = 0; b < report.Bands.size(); ++b) {
            const ReportBandDef& band = report.Bands[b];
            const int indice = static_cast<int>(b);
            pugi::xml_node node = bandes.append_child(NomBande(band.Kind));
            EcritTaille(node, "Height", band.Height, report, indice, -1);
            if (!band.DataSet.empty()) {
                Ecrit(node, "DataSet", band.DataSet);
            }
            // the label layout of a master band, only what differs from a plain list
            if (band.Columns != 1 || AUnAppel(report, indice, -1, "Columns")) {
                EcritTaille(node, "Columns", band.Columns, report, indice, -1);
            }
            const std::pair<const char*, double> colonnes[] = {
                {"ColumnWidth", band.ColumnWidth}, {"ColumnGap", band.ColumnGap}, {"RowGap", band.RowGap}};
            for (const auto& [nom, valeur] : colonnes) {
                // A gap or width of zero is left out, unless a call gives it.
                if (valeur != 0 || AUnAppel(report, indice, -1, nom)) {
                    EcritTaille(node, nom, valeur, report, indice, -1);
                }
            }
            if (band.StartNewPage) {
                Ecrit(node, "StartNewPage", true);
            }
            if (band.Kind == ReportBandKind::GroupHeader) {
                Ecrit(node, "Condition", band.Condition);
            }
            // The position in the vector is the object index under which its calls were recorded.
            for (std::size_t o = 0; o < band.Objects.size(); ++o) {
                EcritObjet(node, band.Objects[o], report, indice, static_cast<int>(o));
            }
        }
    }
    std::ostringstream flux;
    document.save(flux, "  ", pugi::format_indent, pugi::encoding_utf8);
    // a reader turns a bare carriage return into a line feed: it travels as a reference
    std::string texte;
    // Done on the finished text, because an ampersand handed to pugixml beforehand would itself be
    // escaped. Going byte by byte is sound, as no UTF-8 sequence of several bytes contains a
    // carriage return.
    for (const char c : std::move(flux).str()) {
        if (c == '\r') {
            texte += "&#13;";
        } else {
            texte += c;
        }
    }
    return texte;
}

// A starting template of one upright page, 210 by 297 with margins of 10. It has no bands or
// datasets and passes ReadReportTemplate as it is.
std::string EmptyReportTemplate()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Report Name=\"Page1\">\n"
           "  <Page Width=\"210\" Height=\"297\" Orientation=\"Portrait\" LeftMargin=\"10\" TopMargin=\"10\""
           " RightMargin=\"10\" BottomMargin=\"10\"/>\n"
           "</Report>\n";
}

} // namespace ardela::session
