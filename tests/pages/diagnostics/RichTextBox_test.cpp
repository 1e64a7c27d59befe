// The report control: what it reads of RTF, finding, and replacing a selection in its formatting.
#include "ui/RichTextBox.h"
#include <QTextBlock>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace {

QTextCharFormat FormatoA(RichTextBox& r, int posizione) {
    QTextCursor c(r.document());
    c.setPosition(posizione + 1);
    return c.charFormat();
}

TEST(RichTextBox, ReadsTheRtfSubset) {
    RichTextBox r;
    r.LoadRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
              "{\\*\\generator x;}\\pard\\qc\\b Title\\b0\\par\n"
              "\\cf1 red\\cf0  a\\tab b\\line c \\'e8 \\{x\\} \\\\ \\u8364?\\par}");
    // A line break inside a paragraph reads as a line end in the text, one character like any other.
    EXPECT_EQ(r.Text(), QString::fromUtf8("Title\nred a\tb\nc è {x} \\ €\n"));
    EXPECT_EQ(FormatoA(r, 0).fontWeight(), QFont::Bold);
    EXPECT_EQ(r.document()->firstBlock().blockFormat().alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(FormatoA(r, 6).foreground().color(), QColor(255, 0, 0));
    EXPECT_NE(FormatoA(r, 10).foreground().color(), QColor(255, 0, 0));
}

TEST(RichTextBox, FindAndReplaceKeepTheFormatting) {
    RichTextBox r;
    r.LoadRtf("{\\rtf1 label \\b X01\\b0  end X01}");
    const int p = r.Find("X01", 0);
    EXPECT_EQ(p, 6);
    EXPECT_EQ(r.Find("X01", p + 1), 14);
    EXPECT_EQ(r.Find("X01", 15), -1);
    EXPECT_EQ(r.Find("X01", -1), -1);
    EXPECT_EQ(r.Find("nothing"), -1);

    r.setSelStart(p);
    r.setSelLength(3);
    EXPECT_EQ(r.SelText(), "X01");
    r.setSelText("12345");
    EXPECT_EQ(r.Text(), "label 12345 end X01");
    for (int i = 6; i < 11; ++i) EXPECT_EQ(FormatoA(r, i).fontWeight(), QFont::Bold) << i;
    EXPECT_NE(FormatoA(r, 12).fontWeight(), QFont::Bold);
}

TEST(RichTextBox, AnUnreadableFileEmptiesTheReport) {
    RichTextBox r;
    r.LoadRtf("{\\rtf1 old}");
    EXPECT_FALSE(r.LoadFile("/nonexistent/about.rtf"));
    EXPECT_TRUE(r.Text().isEmpty());
}

}  // namespace
