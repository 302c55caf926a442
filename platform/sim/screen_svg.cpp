#include "platform/sim/screen_svg.h"

#include <array>
#include <cstdio>

#include "platform/cp437.h"

namespace {

// The colour adapter's sixteen colours; 6 is brown, not dark yellow.
constexpr std::array<const char*, 16> PALETTE = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

// A glyph's height fills the cell (box lines meet the rows above and
// below) and the baseline sits where its descent ends at the cell's foot.
constexpr int FONT_SIZE = 17;
constexpr int BASELINE = 15;

int background(uint8_t attr) { return (attr >> 4) & 7; }
int foreground(uint8_t attr) { return attr & 15; }
bool blinks(uint8_t attr) { return (attr & 0x80) != 0; }

bool blank(uint8_t ch) {
    char32_t c = cp437CodePoint(ch);
    return c == U' ' || c == U'\u00a0';
}

// What text in a cell looks like: its colour and whether it blinks.
int textLook(uint8_t attr) { return foreground(attr) | (blinks(attr) ? 16 : 0); }

std::string escaped(uint8_t ch) {
    switch (ch) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    default: return cp437Glyph(ch);
    }
}

// The background most cells have: the picture's own, so that only the
// runs of other backgrounds need a rectangle.
int commonBackground(const dos::VideoCell* cells, int count) {
    std::array<int, 8> seen{};
    for (int i = 0; i < count; ++i) seen[static_cast<size_t>(background(cells[i].attr))]++;
    int best = 0;
    for (int b = 1; b < 8; ++b)
        if (seen[static_cast<size_t>(b)] > seen[static_cast<size_t>(best)]) best = b;
    return best;
}

void rect(std::string& out, int row, int col, int length, int colour) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n",
                  col * SVG_CELL_WIDTH, row * SVG_CELL_HEIGHT, length * SVG_CELL_WIDTH, SVG_CELL_HEIGHT,
                  PALETTE[static_cast<size_t>(colour)]);
    out += buf;
}

// Cells [first, last] of a row as one text element; its length is held to
// the cells' width, so the grid stays true whatever the font's advance.
void text(std::string& out, const dos::VideoCell* row, int rowIndex, int first, int last) {
    int look = textLook(row[first].attr);
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "<text x=\"%d\" y=\"%d\" textLength=\"%d\" lengthAdjust=\"spacingAndGlyphs\" fill=\"%s\">",
                  first * SVG_CELL_WIDTH, rowIndex * SVG_CELL_HEIGHT + BASELINE, (last - first + 1) * SVG_CELL_WIDTH,
                  PALETTE[static_cast<size_t>(look & 15)]);
    out += buf;
    for (int c = first; c <= last; ++c) out += escaped(row[c].ch);
    if (look & 16)
        out +=
            "<animate attributeName=\"visibility\" values=\"visible;hidden\" dur=\"1s\" calcMode=\"discrete\" "
            "repeatCount=\"indefinite\"/>";
    out += "</text>\n";
}

// Runs of one background other than the picture's, as rectangles.
void rowBackgrounds(std::string& out, const dos::VideoCell* row, int rowIndex, int cols, int common) {
    for (int c = 0; c < cols;) {
        int b = background(row[c].attr), end = c + 1;
        while (end < cols && background(row[end].attr) == b) ++end;
        if (b != common) rect(out, rowIndex, c, end - c, b);
        c = end;
    }
}

// Runs of text of one look. A blank cell shows no foreground, so it joins
// the run it lies in; runs begin and end at a glyph.
void rowTexts(std::string& out, const dos::VideoCell* row, int rowIndex, int cols) {
    int first = -1, last = -1;
    for (int c = 0; c < cols; ++c) {
        if (blank(row[c].ch)) continue;
        if (first >= 0 && textLook(row[c].attr) != textLook(row[first].attr)) {
            text(out, row, rowIndex, first, last);
            first = -1;
        }
        if (first < 0) first = c;
        last = c;
    }
    if (first >= 0) text(out, row, rowIndex, first, last);
}

}  // namespace

std::string screenSvg(const dos::VideoCell* cells, int rows, int cols) {
    int width = cols * SVG_CELL_WIDTH, height = rows * SVG_CELL_HEIGHT;
    int common = commonBackground(cells, rows * cols);
    char head[400];
    std::snprintf(head, sizeof head,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
                  "font-family=\"monospace\" font-size=\"%d\" "
                  "xml:space=\"preserve\">\n",
                  width, height, width, height, FONT_SIZE);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += head;
    char all[120];
    std::snprintf(all, sizeof all, "<rect width=\"%d\" height=\"%d\" fill=\"%s\"/>\n", width, height,
                  PALETTE[static_cast<size_t>(common)]);
    out += all;
    for (int r = 0; r < rows; ++r) rowBackgrounds(out, cells + r * cols, r, cols, common);
    for (int r = 0; r < rows; ++r) rowTexts(out, cells + r * cols, r, cols);
    out += "</svg>\n";
    return out;
}
