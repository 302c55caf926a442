#include "ui/field.h"

#include <vector>

#include "platform/keys.h"
#include "tests/support/screen_helpers.h"
#include "tests/support/sim_fixture.h"
#include "ui/buttons.h"
#include "ui/screen.h"

namespace {

constexpr int ENTER = keys::ENTER;
const std::string DOWN_KEY("\0P", 2);  // the two-character code of Down

class FieldTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        mousePresent = false;
        fillScreen(' ', 0x07);
    }

    // Types the keys 10 ms apart, from 10 ms after the field opens.
    void typeLater(const std::vector<int>& codes) {
        long long t = sim->now();
        for (int code : codes) sim->at(t += 10000, [this, code] { sim->typeKey(code, "k"); });
    }

    std::string edit(const std::string& text, int cursor, int maxLength, int width, const std::string& allowed,
                     const std::string& exitKeys = "", int mode = 0) {
        before_ = transcriptText().size();
        return editField(text, cursor, 5, 10, "", 0, maxLength, width, FIELD, '_', "\r", exitKeys, allowed, mode);
    }

    int beeps() const {
        int n = 0;
        for (const auto& t : tonesIn(transcriptText().substr(before_))) n += t.frequency == 380;
        return n;
    }

    static constexpr int FIELD = 0x70;
    size_t before_ = 0;
};

TEST_F(FieldTest, KeyTable) {
    using namespace keys;
    const struct {
        const char* name;
        const char* text;
        int cursor, maxLength;
        const char* allowed;
        std::vector<int> keys;
        const char* want;
        int beeps;
    } cases[] = {
        {"overwrite moves onto the point", "1.2", 1, 3, "", {'9', ENTER}, "9.2", 0},
        {"the next key replaces the point", "1.2", 1, 3, "", {'9', '5', ENTER}, "952", 0},
        {"overwrite at the maximum stays there", "abc", 3, 3, "", {'x', 'y', ENTER}, "aby", 0},
        {"the allowed set refuses a letter", "", 0, 3, "0123456789.", {'a', '1', ENTER}, "1", 1},
        {"the allowed set ignores case", "", 0, 5, "abc", {'A', 'b', 'C', 'd', ENTER}, "AbC", 1},
        {"Esc empties without leaving", "hello", 0, 10, "", {ESC, ENTER}, "", 0},
        {"Esc then typing", "hello", 2, 10, "", {ESC, 'x', ENTER}, "x", 0},
        {"Left at the first character beeps", "ab", 1, 5, "", {LEFT, 'x', ENTER}, "xb", 1},
        {"Left from the end to the last character", "ab", 0, 5, "", {LEFT, 'x', ENTER}, "ax", 0},
        {"Left on an empty text stays at the end", "", 0, 5, "", {LEFT, 'x', ENTER}, "x", 0},
        {"Right at the end beeps", "ab", 0, 5, "", {RIGHT, ENTER}, "ab", 1},
        {"Right past the last character reaches the end", "ab", 2, 5, "", {RIGHT, 'c', ENTER}, "abc", 0},
        {"Home", "abc", 0, 5, "", {HOME, 'X', ENTER}, "Xbc", 0},
        {"End", "abc", 1, 5, "", {END, 'd', ENTER}, "abcd", 0},
        {"Ctrl+Home deletes before the cursor", "hello", 3, 10, "", {CTRL_HOME, 'X', ENTER}, "Xlo", 0},
        {"Ctrl+Home at the end empties", "hello", 0, 10, "", {CTRL_HOME, ENTER}, "", 0},
        {"Ctrl+End deletes from the cursor", "hello", 3, 10, "", {CTRL_END, '!', ENTER}, "he!", 0},
        {"Ctrl+End at 1 empties", "hello", 1, 10, "", {CTRL_END, ENTER}, "", 0},
        {"Backspace at the end", "hello", 0, 10, "", {BACKSPACE, ENTER}, "hell", 0},
        {"Backspace inside deletes to the left", "hello", 3, 10, "", {BACKSPACE, 'X', ENTER}, "hXlo", 0},
        {"Backspace at 1 does nothing", "hello", 1, 10, "", {BACKSPACE, ENTER}, "hello", 0},
        {"Backspace on an empty text beeps", "", 0, 10, "", {BACKSPACE, ENTER}, "", 1},
        {"Del", "hello", 1, 10, "", {DEL, ENTER}, "ello", 0},
        {"Ctrl+G on the last character", "hello", 5, 10, "", {ctrl('G'), '!', ENTER}, "hell!", 0},
        {"Del at the end beeps", "hello", 0, 10, "", {DEL, ENTER}, "hello", 1},
        {"Ins then typing inserts", "abc", 1, 5, "", {INS, 'X', ENTER}, "Xabc", 0},
        {"Ctrl+V toggles twice", "abc", 1, 5, "", {ctrl('V'), ctrl('V'), 'X', ENTER}, "Xbc", 0},
        {"inserting at the maximum beeps", "abc", 1, 3, "", {INS, 'X', ENTER}, "abc", 1},
        {"appending at the maximum beeps", "abc", 0, 3, "", {'d', ENTER}, "abc", 1},
        {"Tab to the next word", "one two,three", 1, 20, "", {TAB, 'X', ENTER}, "one Xwo,three", 0},
        {"Ctrl+F twice", "one two,three", 1, 20, "", {ctrl('F'), ctrl('F'), 'X', ENTER}, "one two,Xhree", 0},
        {"Ctrl+Right over a run of separators", "a, (b", 1, 20, "", {CTRL_RIGHT, 'X', ENTER}, "a, (X", 0},
        {"word right without a separator: the last character", "abc", 1, 20, "", {TAB, 'X', ENTER}, "abX", 0},
        {"separators to the end: just after the first", "ab  ", 1, 20, "", {TAB, 'X', ENTER}, "ab X", 0},
        {"Ctrl+Left from the end", "one two,three", 0, 20, "", {CTRL_LEFT, 'X', ENTER}, "one two,Xhree", 0},
        {"Shift+Tab twice", "one two,three", 0, 20, "", {SHIFT_TAB, SHIFT_TAB, 'X', ENTER}, "one Xwo,three", 0},
        {"Ctrl+A inside a word", "one two", 6, 20, "", {ctrl('A'), 'X', ENTER}, "one Xwo", 0},
        {"keys outside the table beep", "ab", 0, 5, "", {F1, ctrl('B'), 200, ENTER}, "ab", 3},
        {"a cursor beyond an empty text is at the end", "", 4, 5, "", {'a', 'b', ENTER}, "ab", 0},
        {"a cursor beyond the text goes to its last character", "abc", 9, 5, "", {'X', ENTER}, "abX", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        typeLater(c.keys);
        EXPECT_EQ(edit(c.text, c.cursor, c.maxLength, c.maxLength, c.allowed), c.want);
        EXPECT_EQ(beeps(), c.beeps);
    }
}

TEST_F(FieldTest, ExitKeysReturnTheKeyItself) {
    typeLater({'P', keys::DOWN});
    EXPECT_EQ(edit("12", 0, 10, 10, "", DOWN_KEY), DOWN_KEY);
    // A plain P is not the scan-code half of Down.
    typeLater({'P', ENTER});
    EXPECT_EQ(edit("12", 0, 10, 10, "", DOWN_KEY), "12P");
    typeLater({'q'});
    EXPECT_EQ(edit("12", 0, 10, 10, "", "xq"), "q");
}

TEST_F(FieldTest, KeysTypedBeforeTheFieldOpensAreDropped) {
    sim->typeKey('z', "z");
    typeLater({ENTER});
    EXPECT_EQ(edit("ab", 0, 5, 5, ""), "ab");
}

TEST_F(FieldTest, ScrollsToKeepTheCursorInTheField) {
    struct Seen {
        std::string cells;
        int cursorCol;
    };
    std::vector<Seen> seen;
    auto look = [&] { seen.push_back({screenCells(5, 10, 5), dos::cursorCol()}); };
    long long t = sim->now();
    sim->at(t + 5000, look);
    const int keysThen[] = {keys::HOME, keys::RIGHT,     keys::END,       keys::LEFT,      keys::BACKSPACE,
                            keys::END,  keys::BACKSPACE, keys::BACKSPACE, keys::BACKSPACE, keys::BACKSPACE,
                            ENTER};
    for (int code : keysThen) {
        sim->at(t += 10000, [this, code] { sim->typeKey(code, "k"); });
        sim->at(t + 5000, look);
    }
    EXPECT_EQ(edit("abcdefghij", 0, 20, 5, ""), "abcde");
    const Seen want[] = {
        {"ghij_", 14},  // at the end: the last width - 1 characters and the cursor cell
        {"abcde", 10},  // Home
        {"abcde", 11},  // Right
        {"ghij_", 14},  // End
        {"ghij_", 13},  // Left: on the last character
        {"ghj__", 12},  // Backspace on the j deletes the i before it
        {"fghj_", 14},  // End
        {"efgh_", 14},  // Backspace at the end: still longer than the field
        {"defg_", 14}, {"cdef_", 14},
        {"cde__", 13},  // the text fits again; the view stays, so the cursor stays in the field
    };
    ASSERT_GE(seen.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(seen[i].cells, want[i].cells) << i;
        EXPECT_EQ(seen[i].cursorCol, want[i].cursorCol) << i;
    }
}

TEST_F(FieldTest, PromptFieldPlacementCursorAndColours) {
    dos::setCursor(20, 7);
    dos::setCursorVisible(false);
    std::string fieldCells;
    int cursorRow = 0, cursorCol = 0, shapeStart = 0, insertShape = 0;
    bool visible = false;
    long long t = sim->now();
    sim->at(t + 5000, [&] {
        fieldCells = screenCells(4, 4, 4);
        cursorRow = dos::cursorRow(), cursorCol = dos::cursorCol();
        visible = dos::cursorVisible();
        shapeStart = sim->cursorStart();
    });
    sim->at(t + 10000, [&] { sim->typeKey(keys::INS, "Ins"); });
    sim->at(t + 15000, [&] { insertShape = sim->cursorStart(); });
    sim->at(t + 20000, [&] { sim->typeKey(ENTER, "Enter"); });
    // The prompt runs past column 80, so the field starts on the next row.
    std::string result = editField("ab", 0, 3, 78, "Name: ", 0x1e, 4, 4, 0x9f, 0xfa, "\r", "", "", 0);
    EXPECT_EQ(result, "ab");
    EXPECT_EQ(screenCells(3, 78, 3), "Nam");
    EXPECT_EQ(screenCells(4, 1, 3), "e: ");
    EXPECT_EQ(attrAt(3, 78), 0x1e);
    EXPECT_EQ(fieldCells, "ab··");
    EXPECT_EQ(attrAt(4, 4), 0x9f);  // above 127: the blink bit stays on
    EXPECT_EQ(cursorRow, 4);
    EXPECT_EQ(cursorCol, 6);
    EXPECT_TRUE(visible);
    EXPECT_EQ(shapeStart, 5);
    EXPECT_EQ(insertShape, 1);
    EXPECT_EQ(dos::cursorRow(), 20);  // put back where it was, and shown
    EXPECT_EQ(dos::cursorCol(), 7);
    EXPECT_TRUE(dos::cursorVisible());
}

TEST_F(FieldTest, RowZeroUsesTheCursorPositionAndModeOneShowsAsterisks) {
    dos::setCursor(8, 30);
    typeLater({'x', ENTER});
    EXPECT_EQ(editField("ab", 0, 0, 0, "", 0, 5, 5, FIELD, '_', "\r", "", "", 1), "abx");
    EXPECT_EQ(screenCells(8, 30, 5), "***__");
}

TEST_F(FieldTest, AMouseClickAcceptsTheText) {
    SimPlatform::Config config;
    config.mouse = true;
    start(config);
    mousePresent = mouseInit(1, 1, 25, 80);
    typeLater({'x'});
    sim->at(sim->now() + 50000, [this] { sim->click(20, 20); });
    EXPECT_EQ(edit("ab", 0, 5, 5, ""), "abx");
}

}  // namespace
