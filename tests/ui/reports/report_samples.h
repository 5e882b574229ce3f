#pragma once
// Small built reports for the tests of the report windows, and what those tests read back from
// a PDF file.
#include "session/reports/prepared_report.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace ardela::ui::samples {

inline session::ReportObject Text(double left, double top, double width, double height, std::string content)
{
    session::ReportObject object;
    object.Kind = session::ReportObjectKind::Text;
    object.Left = left;
    object.Top = top;
    object.Width = width;
    object.Height = height;
    object.Content = std::move(content);
    return object;
}

// Pages of the sizes given, each with a title line, a rule and a framed total.
inline session::PreparedReport Report(const std::string& title,
                                      const std::vector<std::pair<double, double>>& sizes)
{
    session::PreparedReport report;
    report.Title = title;
    int numero = 0;
    for (const auto& [width, height] : sizes) {
        session::ReportPage page;
        page.Width = width;
        page.Height = height;
        page.Objects.push_back(Text(10, 10, 120, 8, "Facture n° " + std::to_string(++numero)));
        session::ReportObject rule;
        rule.Kind = session::ReportObjectKind::Line;
        rule.Left = 10;
        rule.Top = 20;
        rule.Width = width - 20;
        rule.BorderWidth = 0.3;
        page.Objects.push_back(rule);
        auto total = Text(width - 60, 30, 50, 8, "Total : 120,00 €");
        total.Bold = true;
        total.Alignment = session::ReportAlignment::Right;
        total.BorderWidth = 0.2;
        page.Objects.push_back(total);
        report.Pages.push_back(page);
    }
    return report;
}

inline session::PreparedReport A4Report(const std::string& title, int pages)
{
    return Report(title, std::vector<std::pair<double, double>>(static_cast<std::size_t>(pages), {210, 297}));
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The "/Type /Page" objects of a PDF (not the "/Pages" tree).
inline int CountPdfPages(const std::string& pdf)
{
    static const std::regex page(R"(/Type\s*/Page(?![a-zA-Z]))");
    return static_cast<int>(
        std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

// The page boxes of a PDF in points, in file order.
inline std::vector<std::pair<int, int>> PdfMediaBoxes(const std::string& pdf)
{
    static const std::regex box(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
    std::vector<std::pair<int, int>> boxes;
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), box); it != std::sregex_iterator(); ++it) {
        boxes.emplace_back(static_cast<int>(std::stod((*it)[1]) + 0.5),
                           static_cast<int>(std::stod((*it)[2]) + 0.5));
    }
    return boxes;
}

} // namespace ardela::ui::samples
