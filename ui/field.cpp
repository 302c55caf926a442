#include "ui/field.h"

#include <algorithm>
#include <vector>

#include "platform/dos.h"
#include "platform/keys.h"
#include "ui/buttons.h"
#include "ui/screen.h"
#include "ui/sound.h"

namespace {
constexpr const char* WORD_SEPARATORS = " (.{[:;,\\]}()*^`'";
constexpr int AT_END = 0;  // the cursor after the last character

// Key strings hold one character per key, or 0 and the scan code for an
// extended key. Each entry is matched as a whole key, so a plain letter
// never matches the scan-code half of an extended key.
std::vector<int> keyCodes(const std::string& keys) {
    std::vector<int> codes;
    for (size_t i = 0; i < keys.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(keys[i]);
        if (c == 0 && i + 1 < keys.size())
            codes.push_back(keys::extended(static_cast<unsigned char>(keys[++i])));
        else
            codes.push_back(c);
    }
    return codes;
}

std::string keyText(int code) {
    if (code >= keys::EXTENDED) return std::string(1, '\0') + static_cast<char>(code - keys::EXTENDED);
    return std::string(1, static_cast<char>(code));
}

int upperCase(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

bool isSeparator(char c) { return std::string_view(WORD_SEPARATORS).find(c) != std::string_view::npos; }

struct FieldEdit {
    std::string text;
    int cursor = AT_END;  // 1..length, or AT_END
    int first = 1;        // the first character shown
    bool insert = false;
    int maxLength = 0, width = 1;
    std::string allowed;

    int length() const { return static_cast<int>(text.size()); }
    char at(int position) const { return text[static_cast<size_t>(position - 1)]; }
    void settle() {
        if (cursor > length() || cursor < 0) cursor = AT_END;
    }

    void scroll() {
        if (cursor != AT_END) {
            if (cursor < first) first = cursor;
            if (cursor > first + width - 1) first = cursor - width + 1;
        } else if (length() > width) {
            // The last width - 1 characters and the cell of the cursor.
            first = length() + 2 - width;
        }
        // Otherwise the view stays where it was, unless the text has shrunk
        // out from under it (Ctrl+Home at the end empties it).
        if (first > length() + 1) first = std::max(1, length() + 1);
    }

    void wordRight() {
        int p = cursor == AT_END ? length() + 1 : cursor;
        int q = 0;
        for (int i = std::max(p, 1); i <= length() && !q; ++i)
            if (isSeparator(at(i))) q = i;
        if (!q) {
            cursor = length();
        } else {
            int r = q + 1;
            while (r <= length() && isSeparator(at(r))) ++r;
            cursor = r <= length() ? r : q + 1;
        }
        settle();
    }

    void wordLeft() {
        int q = cursor == AT_END ? length() : cursor;
        if (q > 1 && isSeparator(at(q - 1)))
            while (q > 1 && isSeparator(at(q - 1))) --q;
        while (q > 1 && !isSeparator(at(q - 1))) --q;
        cursor = q;
        settle();
    }

    // Carries out one key; false when it is refused.
    bool act(int key) {
        switch (key) {
        case keys::ESC:
            text.clear();
            first = 1;
            cursor = AT_END;
            return true;
        case keys::LEFT:
            if (cursor == AT_END) {
                if (text.empty()) return true;  // the end is already the last place
                cursor = length();
            } else if (cursor > 1) {
                --cursor;
            } else {
                return false;
            }
            return true;
        case keys::RIGHT:
            if (cursor == AT_END) return false;
            ++cursor;
            settle();
            return true;
        case keys::HOME:
            first = 1;
            cursor = text.empty() ? AT_END : 1;
            return true;
        case keys::END:
            cursor = AT_END;
            first = length() <= width ? 1 : length() - width;
            return true;
        case keys::CTRL_HOME:
            if (cursor == AT_END)
                text.clear();
            else
                text.erase(0, static_cast<size_t>(cursor - 1)), cursor = 1;
            settle();
            return true;
        case keys::CTRL_END:
            if (cursor != AT_END) text.erase(static_cast<size_t>(cursor - 1));
            cursor = AT_END;
            return true;
        case keys::TAB:
        case keys::ctrl('F'):
        case keys::CTRL_RIGHT: wordRight(); return true;
        case keys::SHIFT_TAB:
        case keys::ctrl('A'):
        case keys::CTRL_LEFT: wordLeft(); return true;
        case keys::BACKSPACE:
            if (cursor == AT_END) {
                if (text.empty()) return false;
                text.pop_back();
            } else if (cursor > 1) {
                --cursor;
                text.erase(static_cast<size_t>(cursor - 1), 1);
                settle();
            }
            return true;
        case keys::DEL:
        case keys::ctrl('G'):
            if (cursor == AT_END) return false;
            text.erase(static_cast<size_t>(cursor - 1), 1);
            settle();
            return true;
        case keys::INS:
        case keys::ctrl('V'):
            insert = !insert;
            dos::setCursorShape(insert ? 1 : 5, 7);
            return true;
        default:
            if (key >= 32 && key <= 126) return type(static_cast<char>(key));
            return false;
        }
    }

    bool type(char c) {
        if (!fieldTakes(allowed, c)) return false;
        if (insert && length() >= maxLength) return false;
        if (cursor == AT_END && length() >= maxLength) return false;
        if (cursor == AT_END) {
            text += c;
        } else if (!insert) {
            text[static_cast<size_t>(cursor - 1)] = c;
            if (cursor < maxLength) ++cursor;
        } else {
            text.insert(static_cast<size_t>(cursor - 1), 1, c);
            ++cursor;
        }
        settle();
        return true;
    }
};

// Places the cursor `offset` cells after (row, col), going on to the next
// row past the last column, as the field itself does.
void cursorAfter(int row, int col, int offset) {
    int linear = (col - 1) + offset;
    dos::setCursor(row + linear / dos::videoColumns(), linear % dos::videoColumns() + 1);
}
}  // namespace

bool fieldTakes(const std::string& allowed, char c) {
    if (c < 32 || c > 126) return false;
    if (allowed.empty()) return true;
    for (char a : allowed)
        if (upperCase(static_cast<unsigned char>(a)) == upperCase(c)) return true;
    return false;
}

std::string editField(const std::string& text, int cursor, int row, int col, const std::string& prompt,
                      int promptAttribute, int maxLength, int width, int fieldAttribute, int fillChar,
                      const std::string& acceptKeys, const std::string& exitKeys, const std::string& allowed,
                      int mode) {
    int savedRow = dos::cursorRow(), savedCol = dos::cursorCol();
    FieldEdit f;
    f.text = text;
    f.insert = mode != 0;
    f.maxLength = std::max(0, maxLength);
    f.width = std::max(1, std::min(width, f.maxLength));
    f.allowed = allowed;
    dos::setCursorVisible(true);
    dos::setCursorShape(f.insert ? 1 : 5, 7);

    if (row == 0 || col == 0) row = savedRow, col = savedCol;
    // Bit 7 of an attribute is the blink bit, so a value above 127 blinks as it is.
    promptAttribute &= 0xFF;
    fieldAttribute &= 0xFF;
    printAt(row, col, prompt, promptAttribute);
    int fieldRow = row, fieldCol = col + static_cast<int>(prompt.size());
    if (fieldCol > dos::videoColumns()) fieldRow++, fieldCol -= dos::videoColumns();

    f.cursor = cursor;
    if (!f.text.empty() && f.cursor > f.length()) f.cursor = f.length();
    f.settle();  // an empty text has no positions: its cursor is at the end
    dos::flushKeyboard();

    const std::vector<int> accept = keyCodes(acceptKeys), exit = keyCodes(exitKeys);
    for (;;) {
        f.scroll();
        std::string shown = mode != 0 ? std::string(f.text.size(), '*') : f.text;
        shown = (f.first - 1 < static_cast<int>(shown.size()) ? shown.substr(static_cast<size_t>(f.first - 1)) : "") +
                std::string(static_cast<size_t>(f.width), static_cast<char>(fillChar));
        shown.resize(static_cast<size_t>(f.width));
        printAt(fieldRow, fieldCol, shown, fieldAttribute);
        int cell = f.cursor == AT_END ? f.length() - f.first + 1 : f.cursor - f.first;
        cursorAfter(fieldRow, fieldCol, cell);

        int key = -1;
        bool clicked = false;
        while (key < 0 && !clicked) {
            if (dos::keyWaiting())
                key = dos::readKey();
            else
                clicked = mousePresent && buttonPressedSince(0);
            if (key < 0 && !clicked) dos::idleUntil(dos::NO_DEADLINE);
        }
        bool exitKey = !clicked && std::find(exit.begin(), exit.end(), key) != exit.end();
        if (exitKey || clicked || std::find(accept.begin(), accept.end(), key) != accept.end()) {
            dos::setCursor(savedRow, savedCol);
            dos::setCursorVisible(true);
            return exitKey ? keyText(key) : f.text;
        }
        if (!f.act(key)) errorBeep();
    }
}
