/*
 * Checks RTFVersHTML on a table of small RTF documents, each paired with the exact HTML expected,
 * then EstRTF on three openings. Paragraphs become p elements, and characters that HTML reserves
 * come out escaped.
 */
#include "exchange/mailing/import_rtf.h"

#include <gtest/gtest.h>

namespace ardela::exchange {
namespace {

TEST(ImportRTF, TheTextAndItsEmphasisBecomeHTML)
{
    struct Cas {
        const char* rtf;
        const char* html;
    };
    const Cas cas[] = {
        {R"({\rtf1\ansi Bonjour\par})", "<p>Bonjour</p>"},
        // the tables of fonts and colours, the document's information and pictures hold no text
        {R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\colortbl;\red0\green0\blue0;}{\info{\author X}})"
         R"({\pict\pngblip 89504e47}Texte\par})",
         "<p>Texte</p>"},
        {R"({\rtf1 Un {\b gras} et {\i italique}\i0 , \ul soulign\'e9\ulnone .\par})",
         "<p>Un <b>gras</b> et <i>italique</i>, <u>souligné</u>.</p>"},
        {R"({\rtf1 \'e0 \'80 \u8364? \uc2\u233\'3f\'3f!\par})", "<p>à € € é!</p>"},
        {R"({\rtf1 ligne\line suite\par\par fin\par})", "<p>ligne<br>suite</p><p></p><p>fin</p>"},
        {R"({\rtf1 <script> & \{x\} \\\par})", "<p>&lt;script&gt; &amp; {x} \\</p>"},
        {R"({\rtf1 {\*\generator Riched20;}{\*\inconnu caché}vu\par})", "<p>vu</p>"},
        {R"({\rtf1 sans fin)", "<p>sans fin</p>"},
        {R"({\rtf1 \u-4064?\par})", "<p>\xef\x80\xa0</p>"}, // a negative code counts from 65536
    };
    for (const auto& c : cas) {
        EXPECT_EQ(RTFVersHTML(c.rtf), c.html) << c.rtf;
    }
    EXPECT_TRUE(EstRTF("{\\rtf1 x}"));
    EXPECT_FALSE(EstRTF("<html>"));
    // A signature cut short is refused.
    EXPECT_FALSE(EstRTF("{\\rt"));
}

} // namespace
} // namespace ardela::exchange
