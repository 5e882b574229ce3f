/*
 * Turns a template and the rows of its datasets into finished pages. The constructor notes which
 * fields are summed; Execute then opens the first page, walks the master rows with their details,
 * and fills in the page counts at the end. Bands share the height y_: Pose writes a band there and
 * moves it down, while Place first turns the page when the band would run past basCorps_. A row is
 * added to the sums before its band is written, and memos are evaluated at that moment, so the
 * order of accumulating, placing and moving the cursor decides what prints. The result is moved
 * out, so one object serves one run.
 */
#include "session/reports/report_layout.h"

#include "data/connection/qd_memory_table.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/core/money.h"
#include "foundation/format/format.h"
#include "foundation/text/text_case.h"
#include "session/reports/report_dataset.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace ardela::session {

namespace {

using foundation::Money;
using foundation::Value;

// Gives line heights for text whose size is in points: 10 points make about 3.53 mm.
constexpr double kMillimetresParPoint = 25.4 / 72;

// The sums of one scope (report, group, master row), by dataset and field in capitals.
using Sommes = std::map<std::pair<std::string, std::string>, Money>;

// Capitals on both sides let memos that spell a field with different case share one total.
// Insertion and lookup must both use this form.
std::pair<std::string, std::string> Cle(const std::string& dataSet, const std::string& champ)
{
    return {foundation::Majuscule(dataSet), foundation::Majuscule(champ)};
}

// Holds references to the input and its template, so both must outlive the object.
class Mise {
public:
    explicit Mise(const ReportLayoutInput& input) : in_(input), t_(*input.Template)
    {
        // Fields that no memo sums stay out of this set, so Accumule never tries to read them as
        // amounts.
        for (const ReportBandDef& band : t_.Bands) {
            for (const ReportObjectDef& o : band.Objects) {
                if (o.Object.Kind != ReportObjectKind::Text) {
                    continue;
                }
                for (const MemoPart& part : SplitMemo(o.Object.Content)) {
                    if (part.Expression && part.Expression->Type == ReportExpression::Kind::Sum) {
                        sommees_.insert(Cle(part.Expression->DataSet, part.Expression->Name));
                    }
                }
            }
        }
        const ReportBandDef* pied = t_.Band(ReportBandKind::PageFooter);
        // The lower limit of the body, the same on every page: 297 high, a margin of 10 and a
        // footer of 15 give 272.
        basCorps_ = t_.PageHeight - t_.BottomMargin - (pied != nullptr ? pied->Height : 0);
    }

    PreparedReport Execute()
    {
        resultat_.Title = t_.Name;
        NouvellePage();
        // A template without a master band goes straight to its summary and gets no message about
        // missing data.
        if (const ReportBandDef* master = t_.Band(ReportBandKind::MasterData);
            master != nullptr && !Maitre(*master)) {
            SansDonnees();
        }
        // Placed after the rows, when the report sums are complete, and before the last footer,
        // which closes the page the summary ends on.
        Place(t_.Band(ReportBandKind::ReportSummary), &sommesEtat_);
        FinPage();
        // No page is added after this point, so the count is final. The pieces "1/" and "" become
        // "1/3" on a report of three pages.
        const std::string total = std::to_string(resultat_.Pages.size());
        for (const Attente& a : totaux_) {
            std::string texte = a.Morceaux.front();
            for (std::size_t i = 1; i < a.Morceaux.size(); ++i) {
                texte += total + a.Morceaux[i];
            }
            resultat_.Pages[a.Page].Objects[a.Objet].Content = std::move(texte);
        }
        return std::move(resultat_);
    }

private:
    // A text that waits for the number of pages: its pieces around each "[TotalPages#]".
    struct Attente {
        // Indexes, not pointers: both vectors still grow after the text is queued.
        std::size_t Page;
        std::size_t Objet;
        // One piece more than there are marks, so at least two.
        std::vector<std::string> Morceaux;
    };

    // A selection without rows says so under the report's name, rather than printing a blank page.
    void SansDonnees()
    {
        ReportPage& page = resultat_.Pages.back();
        // Any text already on the page, from a title or header band, stands in for the report's
        // name.
        const bool titre = std::any_of(page.Objects.begin(), page.Objects.end(), [](const ReportObject& o) {
            return o.Kind == ReportObjectKind::Text && !o.Content.empty();
        });
        const auto ligne = [&](const std::string& texte, double taille, bool gras) {
            ReportObject objet;
            objet.Left = t_.LeftMargin;
            objet.Top = y_;
            objet.Width = t_.PageWidth - t_.LeftMargin - t_.RightMargin;
            // One and a half times the font size: 14 points give a line of about 7.4 mm.
            objet.Height = taille * kMillimetresParPoint * 1.5;
            objet.Content = texte;
            objet.FontSize = taille;
            objet.Bold = gras;
            page.Objects.push_back(std::move(objet));
            y_ += page.Objects.back().Height;
        };
        if (!titre && !t_.Name.empty()) {
            ligne(t_.Name, 14, true);
        }
        ligne("Aucune donnée à imprimer pour cette sélection.", 10, false);
    }

    // False when the master dataset holds no row.
    bool Maitre(const ReportBandDef& master)
    {
        TfrxQDCustomDataset& query = in_.Query(master.DataSet);
        data::TQDMemoryTable& table = query.QDDataSet();
        const ReportBandDef* entete = t_.Band(ReportBandKind::GroupHeader);
        const ReportBandDef* piedGroupe = t_.Band(ReportBandKind::GroupFooter);
        const ReportBandDef* detail = t_.Band(ReportBandKind::DetailData);
        // The -1 is never used as an index, since each use below is behind the test for a group
        // header.
        const int champGroupe = entete != nullptr ? Champ(table, master.DataSet, entete->Condition) : -1;
        // Starts without a value, which differs from every text, so the first row opens a group
        // even when its field is empty.
        std::optional<std::string> groupe;
        colonne_ = 0;
        // Field expressions read the current row of this same table, so the bands must be placed
        // while the cursor stands on their row.
        for (table.First(); !table.Eof(); table.Next()) {
            // Only neighbouring rows are compared: values A, A, B, A open three groups, so the
            // rows must come sorted by this field.
            if (entete != nullptr && groupe != table.Cell(champGroupe).ToText()) {
                groupe = table.Cell(champGroupe).ToText();
                sommesGroupe_.clear();
                Place(entete, &sommesGroupe_);
            }
            // Cleared for each row, then fed by the row itself and its details, which is what the
            // master footer totals.
            sommesMaitre_.clear();
            Accumule(table, master.DataSet);
            PlaceMaitre(master, table.RecNo() <= 1);
            if (detail != nullptr) {
                Details(*detail, table);
            }
            Place(t_.Band(ReportBandKind::MasterFooter), &sommesMaitre_);
            // the footer shows the group's last row: it is placed before moving on
            const int suivant = table.RecNo();
            // RecNo counts from 1 and CellAt from 0, so the current number is the index of the
            // next row: on row 3 of 5, index 3 is the fourth. The count is tested first so that
            // the last row reads nothing beyond it.
            const bool finGroupe =
                entete != nullptr &&
                (suivant >= table.RecordCount() || table.CellAt(suivant, champGroupe).ToText() != *groupe);
            if (piedGroupe != nullptr && finGroupe) {
                Place(piedGroupe, &sommesGroupe_);
            }
        }
        // An unfinished line of labels left y_ at its top. With 5 labels in 3 columns, this steps
        // below the second line so that the summary does not print over it.
        if (colonne_ != 0) {
            colonne_ = 0;
            y_ += master.Height + master.RowGap;
        }
        return table.RecordCount() > 0;
    }

    // A row of the master band: on a page of its own, or in the next column of labels.
    void PlaceMaitre(const ReportBandDef& master, bool premier)
    {
        // The first row stays on the page that is already open; otherwise the report would begin
        // with an empty one.
        if (master.StartNewPage && !premier) {
            FinPage();
            NouvellePage();
            colonne_ = 0;
        }
        if (master.Columns <= 1) {
            Place(&master, &sommesEtat_);
            y_ += master.RowGap;
            return;
        }
        // a hundredth of a millimetre: the gaps that a format's rounded values leave
        constexpr double kJeu = 0.01;
        // Only the first column tests the fit, as the others share its top. Seven labels of 42.429
        // reach 297.003 and still fit a limit of 297. A label taller than the body is placed
        // anyway when the page is empty.
        if (colonne_ == 0 && y_ + master.Height > basCorps_ + kJeu && y_ > debutCorps_) {
            FinPage();
            NouvellePage();
        }
        // With columns 63 wide and a gap of 2, the third one starts 130 mm to the right.
        Pose(&master, &sommesEtat_, colonne_ * (master.ColumnWidth + master.ColumnGap));
        if (++colonne_ < master.Columns) {
            // Takes back the height that Pose added, so the next label stands beside this one.
            y_ -= master.Height;
        } else {
            colonne_ = 0;
            y_ += master.RowGap;
        }
    }

    // Runs once per master row: the parameters must be set before CreateTable, which reads the
    // rows with them, and the table is fetched only afterwards.
    void Details(const ReportBandDef& detail, data::TQDMemoryTable& maitre)
    {
        TfrxQDCustomDataset& query = in_.Query(detail.DataSet);
        data::TQDParams params;
        for (const ReportParameter& p : query.Parameters()) {
            params.push_back({p.Name, maitre.Cell(Champ(maitre, query.Master(), p.Field))});
        }
        query.SetParams(std::move(params));
        query.CreateTable();
        data::TQDMemoryTable& table = query.QDDataSet();
        for (table.First(); !table.Eof(); table.Next()) {
            Accumule(table, detail.DataSet);
            Place(&detail, &sommesEtat_);
        }
    }

    // The result is never negative, so callers use it as an index without a test.
    static int Champ(const data::TQDMemoryTable& table, const std::string& dataSet, const std::string& nom)
    {
        const int champ = table.FindField(nom);
        if (champ < 0) {
            throw EReportTemplate("Format d'état non reconnu : champ inconnu " + dataSet + ".\"" + nom +
                                  "\"");
        }
        return champ;
    }

    void Accumule(const data::TQDMemoryTable& table, const std::string& dataSet)
    {
        for (const auto& [ds, champ] : sommees_) {
            if (!foundation::SameText(ds, dataSet)) {
                continue;
            }
            // A null adds nothing and creates no entry; a total without entries prints as a zero
            // amount.
            const Value& valeur = table.Cell(Champ(table, ds, champ));
            if (valeur.IsNull() || valeur.IsUnassigned()) {
                continue;
            }
            Money montant;
            try {
                montant = valeur.ToMoney();
            } catch (const foundation::EConvertError&) {
                throw EReportTemplate("Format d'état non reconnu : SUM d'un champ qui n'est pas un montant " +
                                      ds + ".\"" + champ + "\"");
            }
            // The three scopes receive the same amounts and differ only in when they are cleared.
            // The keys are already in capitals, as Cle makes them.
            for (Sommes* s : {&sommesEtat_, &sommesGroupe_, &sommesMaitre_}) {
                (*s)[{ds, champ}] += montant;
            }
        }
    }

    // The page is added first because Pose writes on the last page and "[Page#]" prints their
    // number. Pose is used rather than Place, which could open a page from within this call.
    // Closing the previous page is the caller's part.
    void NouvellePage()
    {
        ReportPage page;
        page.Width = t_.PageWidth;
        page.Height = t_.PageHeight;
        resultat_.Pages.push_back(std::move(page));
        y_ = t_.TopMargin;
        if (resultat_.Pages.size() == 1) {
            Pose(t_.Band(ReportBandKind::ReportTitle), &sommesEtat_);
        }
        Pose(t_.Band(ReportBandKind::PageHeader), &sommesEtat_);
        // Taken after the header, so it lies lower on the first page when there is a title.
        debutCorps_ = y_;
    }

    void FinPage()
    {
        const ReportBandDef* pied = t_.Band(ReportBandKind::PageFooter);
        if (pied != nullptr) {
            // The footer stands at a fixed height however little the body holds.
            y_ = basCorps_;
            Pose(pied, &sommesEtat_);
        }
    }

    // A band that does not fit goes to a new page, unless the page holds nothing else.
    void Place(const ReportBandDef* band, Sommes* sommes)
    {
        if (band == nullptr) {
            return;
        }
        // The small margin absorbs rounding in the added heights. At 270 with a limit of 272, a
        // band of 5 goes to the next page.
        if (y_ + band->Height > basCorps_ + 1e-9 && y_ > debutCorps_) {
            FinPage();
            NouvellePage();
        }
        Pose(band, sommes);
    }

    void Pose(const ReportBandDef* band, Sommes* sommes, double decalage = 0)
    {
        if (band == nullptr) {
            return;
        }
        ReportPage& page = resultat_.Pages.back();
        for (const ReportObjectDef& def : band->Objects) {
            ReportObject objet = def.Object;
            // Positions in a template count from the left margin and the top of the band: 5, with
            // a margin of 10 and a shift of 65, lands at 80.
            objet.Left += t_.LeftMargin + decalage;
            objet.Top += y_;
            if (objet.Kind == ReportObjectKind::Text) {
                std::vector<std::string> morceaux = Evalue(def, *sommes);
                if (morceaux.size() > 1) {
                    // Queued before the object is added, so the current size is the index it will
                    // get.
                    totaux_.push_back({resultat_.Pages.size() - 1, page.Objects.size(), morceaux});
                }
                objet.Content = morceaux.front();
            }
            page.Objects.push_back(std::move(objet));
        }
        y_ += band->Height;
    }

    std::string Formate(const ReportObjectDef& def, const Value& valeur) const
    {
        if (valeur.IsNull() || valeur.IsUnassigned()) {
            return {};
        }
        const auto& reglages = foundation::CurrentFormatSettings();
        try {
            switch (def.FormatKind) {
            case DisplayFormatKind::Numeric:
                return foundation::FormatCurr(def.DisplayFormat, valeur.ToMoney(), reglages);
            case DisplayFormatKind::Date:
                return foundation::FormatDateTime(def.DisplayFormat, valeur.ToDateTime(), reglages);
            case DisplayFormatKind::None:
                break;
            }
        } catch (const foundation::EConvertError&) {
            // a text that is no amount or date prints as it is, as the format cannot apply
        }
        return valeur.ToText();
    }

    // The memo's text, in pieces around each "[TotalPages#]".
    std::vector<std::string> Evalue(const ReportObjectDef& def, const Sommes& sommes)
    {
        // Starts with one piece, so an empty memo still has a front. On page 2,
        // "[Page#]/[TotalPages#]" gives "2/" and "".
        std::vector<std::string> morceaux(1);
        for (const MemoPart& part : SplitMemo(def.Object.Content)) {
            if (!part.Expression) {
                morceaux.back() += part.Literal;
                continue;
            }
            const ReportExpression& e = *part.Expression;
            switch (e.Type) {
            case ReportExpression::Kind::Page:
                morceaux.back() += std::to_string(resultat_.Pages.size());
                break;
            case ReportExpression::Kind::TotalPages:
                morceaux.emplace_back();
                break;
            case ReportExpression::Kind::Date:
                // The memo's own format applies only when it is a date format; a numeric one would
                // not suit.
                morceaux.back() += Formate(def.FormatKind == DisplayFormatKind::Date
                                               ? def
                                               : ReportObjectDef{{}, DisplayFormatKind::Date, "dd/mm/yyyy"},
                                           Value(in_.Today));
                break;
            case ReportExpression::Kind::Variable: {
                const auto trouve = in_.Variables.find(foundation::Majuscule(e.Name));
                morceaux.back() +=
                    trouve == in_.Variables.end() ? std::string() : Formate(def, trouve->second);
                break;
            }
            case ReportExpression::Kind::Field: {
                data::TQDMemoryTable& table = in_.Query(e.DataSet).QDDataSet();
                morceaux.back() += Formate(def, table.Cell(Champ(table, e.DataSet, e.Name)));
                break;
            }
            case ReportExpression::Kind::Script:
                if (!in_.Script) {
                    throw EReportTemplate("Format d'état non reconnu : aucun moteur de script pour [" +
                                          e.Name + "]");
                }
                morceaux.back() += Formate(def, in_.Script(e.Name));
                break;
            case ReportExpression::Kind::Sum: {
                // The caller chose the scope: group bands pass the group's sums, the master footer
                // the row's, other bands the report's.
                const auto trouve = sommes.find(Cle(e.DataSet, e.Name));
                morceaux.back() += Formate(def, Value(trouve == sommes.end() ? Money() : trouve->second));
                break;
            }
            }
        }
        return morceaux;
    }

    const ReportLayoutInput& in_;
    const ReportTemplate& t_;
    std::set<std::pair<std::string, std::string>> sommees_;
    // Never cleared during a run; the group's sums restart at each group header and the master's
    // at each row.
    Sommes sommesEtat_;
    Sommes sommesGroupe_;
    Sommes sommesMaitre_;
    PreparedReport resultat_;
    std::vector<Attente> totaux_;
    // Distance in millimetres from the top of the page to where the next band goes.
    double y_ = 0;
    // The column of labels the next master row goes to.
    int colonne_ = 0;
    double debutCorps_ = 0;
    double basCorps_ = 0;
};

} // namespace

// The template pointer must not be null. The datasets' cursors are moved by the run.
PreparedReport LayoutReport(const ReportLayoutInput& Input)
{
    return Mise(Input).Execute();
}

} // namespace ardela::session
