#pragma once
// A report once built: its pages and what stands on each, placed in millimetres from the page's
// top-left corner. The engine builds it without Qt; the window layer draws, prints and exports it.
#include <string>
#include <vector>

namespace ardela::session {

enum class ReportObjectKind { Text, Line, Frame, Image };
enum class ReportAlignment { Left, Center, Right, Justify };

struct ReportObject {
    ReportObjectKind Kind = ReportObjectKind::Text;
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    // The text as it prints (Text), or the image bytes in a format Qt reads (Image).
    std::string Content;
    std::string FontName = "Arial";
    double FontSize = 10; // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool WordWrap = true;
    ReportAlignment Alignment = ReportAlignment::Left;
    // Frame of a text, or the stroke of a line or frame, in millimetres; 0 draws none.
    double BorderWidth = 0;
    // "#RRGGBB"; empty is black text and no fill.
    std::string Color;
    std::string FillColor;
};

struct ReportPage {
    double Width = 210;
    double Height = 297;
    std::vector<ReportObject> Objects;
};

struct PreparedReport {
    std::string Title;
    std::vector<ReportPage> Pages;
};

} // namespace ardela::session
