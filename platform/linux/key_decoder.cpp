#include "platform/linux/key_decoder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace {

// The DOS codes of a key alone and with Shift, Ctrl and Alt.
struct ModifiedCodes {
    int plain, shift, ctrl, alt;
};

// Fn alone and with Shift, Ctrl and Alt.
constexpr ModifiedCodes functionKeyCodes(int n) {
    return {keys::functionKey(n), keys::shiftFunctionKey(n), keys::ctrlFunctionKey(n), keys::altFunctionKey(n)};
}

// Keys that xterm sends as CSI 1 ; m <final> or SS3 <final>, and the DOS codes.
struct FinalKey {
    char final;
    ModifiedCodes codes;
};
constexpr FinalKey FINAL_KEYS[] = {
    {'A', {keys::UP, keys::UP, keys::CTRL_UP, keys::ALT_UP}},
    {'B', {keys::DOWN, keys::DOWN, keys::CTRL_DOWN, keys::ALT_DOWN}},
    {'C', {keys::RIGHT, keys::RIGHT, keys::CTRL_RIGHT, keys::ALT_RIGHT}},
    {'D', {keys::LEFT, keys::LEFT, keys::CTRL_LEFT, keys::ALT_LEFT}},
    {'H', {keys::HOME, keys::HOME, keys::CTRL_HOME, keys::ALT_HOME}},
    {'F', {keys::END, keys::END, keys::CTRL_END, keys::ALT_END}},
    {'P', functionKeyCodes(1)},
    {'Q', functionKeyCodes(2)},
    {'R', functionKeyCodes(3)},
    {'S', functionKeyCodes(4)},
};

// Keys that VT220-style terminals send as CSI n ~ and CSI n ; m ~.
struct TildeKey {
    int number;
    ModifiedCodes codes;
};
constexpr TildeKey TILDE_KEYS[] = {
    {1, {keys::HOME, keys::HOME, keys::CTRL_HOME, keys::ALT_HOME}},
    {7, {keys::HOME, keys::HOME, keys::CTRL_HOME, keys::ALT_HOME}},
    {4, {keys::END, keys::END, keys::CTRL_END, keys::ALT_END}},
    {8, {keys::END, keys::END, keys::CTRL_END, keys::ALT_END}},
    {2, {keys::INS, keys::INS, keys::CTRL_INS, keys::ALT_INS}},
    {3, {keys::DEL, keys::DEL, keys::CTRL_DEL, keys::ALT_DEL}},
    {5, {keys::PGUP, keys::PGUP, keys::CTRL_PGUP, keys::ALT_PGUP}},
    {6, {keys::PGDN, keys::PGDN, keys::CTRL_PGDN, keys::ALT_PGDN}},
    {11, functionKeyCodes(1)},
    {12, functionKeyCodes(2)},
    {13, functionKeyCodes(3)},
    {14, functionKeyCodes(4)},
    {15, functionKeyCodes(5)},
    {17, functionKeyCodes(6)},
    {18, functionKeyCodes(7)},
    {19, functionKeyCodes(8)},
    {20, functionKeyCodes(9)},
    {21, functionKeyCodes(10)},
    {23, functionKeyCodes(11)},
    {24, functionKeyCodes(12)},
};

// Sequences that fit neither pattern: rxvt, the Linux console, keypad.
const KeySequence OTHER_SEQUENCES[] = {
    {"\x1b[Z", keys::SHIFT_TAB},
    {"\x1b[[A", keys::F1},
    {"\x1b[[B", keys::F2},
    {"\x1b[[C", keys::F3},
    {"\x1b[[D", keys::F4},
    {"\x1b[[E", keys::F5},
    {"\x1bOd", keys::CTRL_LEFT},
    {"\x1bOc", keys::CTRL_RIGHT},
    {"\x1bOa", keys::CTRL_UP},
    {"\x1bOb", keys::CTRL_DOWN},
    {"\x1b[a", keys::UP},
    {"\x1b[b", keys::DOWN},
    {"\x1b[c", keys::RIGHT},
    {"\x1b[d", keys::LEFT},
    {"\x1b[7^", keys::CTRL_HOME},
    {"\x1b[8^", keys::CTRL_END},
    {"\x1b[1^", keys::CTRL_HOME},
    {"\x1b[4^", keys::CTRL_END},
    {"\x1b[5^", keys::CTRL_PGUP},
    {"\x1b[6^", keys::CTRL_PGDN},
    {"\x1b[2^", keys::CTRL_INS},
    {"\x1b[3^", keys::CTRL_DEL},
    {"\x1b[7$", keys::HOME},
    {"\x1b[8$", keys::END},
    {"\x1bOM", keys::ENTER},
    {"\x1bOj", '*'},
    {"\x1bOk", '+'},
    {"\x1bOm", '-'},
    {"\x1bOo", '/'},
};

// Alt with a key that has a scan code: Alt+1..Alt+0, Alt+-, Alt+=, and a few others.
const KeySequence ALT_OTHERS[] = {
    {"\x1b"
     "1",
     keys::altDigit('1')},
    {"\x1b"
     "2",
     keys::altDigit('2')},
    {"\x1b"
     "3",
     keys::altDigit('3')},
    {"\x1b"
     "4",
     keys::altDigit('4')},
    {"\x1b"
     "5",
     keys::altDigit('5')},
    {"\x1b"
     "6",
     keys::altDigit('6')},
    {"\x1b"
     "7",
     keys::altDigit('7')},
    {"\x1b"
     "8",
     keys::altDigit('8')},
    {"\x1b"
     "9",
     keys::altDigit('9')},
    {"\x1b"
     "0",
     keys::ALT_0},
    {"\x1b-", keys::ALT_MINUS},
    {"\x1b=", keys::ALT_EQUALS},
    {"\x1b\x7f", keys::ALT_BACKSPACE},
    {std::string("\x1b\x08"), keys::ALT_BACKSPACE},
    {"\x1b\r", keys::ALT_ENTER},
};

// xterm's modifier parameter: 1 + (Shift 1 | Alt 2 | Ctrl 4 | Meta 8).
int withModifier(const ModifiedCodes& c, int m) {
    int bits = m - 1;
    if (bits & (2 | 8)) return c.alt;
    if (bits & 4) return c.ctrl;
    if (bits & 1) return c.shift;
    return c.plain;
}

std::vector<KeySequence> buildTable() {
    std::vector<KeySequence> t;
    // Single bytes: the printable characters as themselves, the control
    // characters as Ctrl+letter, Del as Backspace, Ctrl+@ as its scan code.
    t.push_back({std::string(1, '\0'), keys::CTRL_AT});
    for (int b = 1; b < 0x7f; ++b) t.push_back({std::string(1, static_cast<char>(b)), b});
    t.push_back({"\x7f", keys::BACKSPACE});

    for (const auto& k : FINAL_KEYS) {
        t.push_back({std::string("\x1b[") + k.final, k.codes.plain});
        t.push_back({std::string("\x1bO") + k.final, k.codes.plain});
        for (int m = 2; m <= 16; ++m) {
            t.push_back({"\x1b[1;" + std::to_string(m) + k.final, withModifier(k.codes, m)});
            t.push_back({"\x1bO" + std::to_string(m) + k.final, withModifier(k.codes, m)});
        }
    }
    for (const auto& k : TILDE_KEYS) {
        std::string n = std::to_string(k.number);
        t.push_back({"\x1b[" + n + "~", k.codes.plain});
        for (int m = 2; m <= 16; ++m)
            t.push_back({"\x1b[" + n + ";" + std::to_string(m) + "~", withModifier(k.codes, m)});
    }
    for (const auto& s : OTHER_SEQUENCES) t.push_back(s);
    for (char c = 'a'; c <= 'z'; ++c) {
        t.push_back({std::string("\x1b") + c, keys::alt(c)});
        t.push_back({std::string("\x1b") + static_cast<char>(c - 32), keys::alt(c)});
    }
    for (const auto& s : ALT_OTHERS) t.push_back(s);
    t.push_back({"\x1b", keys::ESC});
    return t;
}

struct TableIndex {
    std::map<std::string, int> codes;
    // Every proper prefix of a sequence, for "wait for more".
    std::map<std::string, bool> prefixes;
};

const TableIndex& tableIndex() {
    static const TableIndex index = [] {
        TableIndex i;
        for (const auto& s : keySequenceTable()) {
            i.codes.emplace(s.bytes, s.code);
            for (size_t n = 1; n < s.bytes.size(); ++n) i.prefixes[s.bytes.substr(0, n)] = true;
        }
        return i;
    }();
    return index;
}

bool isCsiParameter(unsigned char b) { return b >= 0x20 && b <= 0x3f; }
bool isCsiFinal(unsigned char b) { return b >= 0x40 && b <= 0x7e; }

// xterm's button number to the driver's: left 0, middle 1, right 2 -> 0, 2, 1.
int driverButton(int xtermButton) { return xtermButton == 1 ? 2 : xtermButton == 2 ? 1 : xtermButton; }

void mouseEvent(int b, int col, int row, bool release, std::vector<InputEvent>& out) {
    if (b & 64) return;  // the wheel
    // A report naming no cell (an empty or zero field, or an X10 position
    // past what one byte can carry) says nothing of where the pointer is.
    if (row < 1 || col < 1) return;
    InputEvent e;
    e.row = row;
    e.col = col;
    if (b & 32) {
        e.kind = InputEvent::MOUSE_MOVE;
    } else if (release || (b & 3) == 3) {
        e.kind = InputEvent::MOUSE_RELEASE;
        e.button = (b & 3) == 3 ? -1 : driverButton(b & 3);
    } else {
        e.kind = InputEvent::MOUSE_PRESS;
        e.button = driverButton(b & 3);
    }
    out.push_back(e);
}

// The length of the UTF-8 sequence a lead byte starts, or 0.
size_t utf8Length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Whether byte i (from 1) of a sequence starting with lead can follow.
bool utf8Follows(unsigned char lead, size_t i, unsigned char b) {
    if (i == 1) {
        if (lead == 0xE0) return b >= 0xA0 && b <= 0xBF;
        if (lead == 0xED) return b >= 0x80 && b <= 0x9F;
        if (lead == 0xF0) return b >= 0x90 && b <= 0xBF;
        if (lead == 0xF4) return b >= 0x80 && b <= 0x8F;
    }
    return b >= 0x80 && b <= 0xBF;
}

}  // namespace

const std::vector<KeySequence>& keySequenceTable() {
    static const std::vector<KeySequence> table = buildTable();
    return table;
}

double escDelayFromEnvironment(const char* text) {
    if (!text || !*text) return DEFAULT_ESC_DELAY;
    char* end = nullptr;
    errno = 0;
    long ms = std::strtol(text, &end, 10);
    if (*end != '\0' || errno == ERANGE || ms < 0) return DEFAULT_ESC_DELAY;
    // Bytes read together share one arrival time, so even "at once" waits a
    // millisecond; more than ten seconds would leave Esc all but dead.
    return static_cast<double>(std::clamp(ms, 1L, 10000L)) / 1000.0;
}

void KeyDecoder::feed(unsigned char byte, double now, std::vector<InputEvent>& out) {
    // A byte after the delay starts afresh: what waited is resolved alone.
    if (!pending_.empty() && now - lastByte_ >= escDelay_) drain(true, out);
    pending_ += static_cast<char>(byte);
    lastByte_ = now;
    drain(false, out);
}

void KeyDecoder::expire(double now, std::vector<InputEvent>& out) {
    if (!pending_.empty() && now - lastByte_ >= escDelay_) drain(true, out);
}

void KeyDecoder::drain(bool force, std::vector<InputEvent>& out) {
    while (!pending_.empty()) {
        size_t used = decodeFront(force, out);
        if (used == 0) return;
        pending_.erase(0, used);
    }
}

size_t KeyDecoder::decodeFront(bool force, std::vector<InputEvent>& out) {
    const TableIndex& index = tableIndex();
    const std::string& p = pending_;
    auto key = [&](int code) { out.push_back({InputEvent::KEY, code}); };

    // Mouse reports: X10 "CSI M b x y" and SGR "CSI < b ; x ; y M|m".
    if (p.rfind("\x1b[M", 0) == 0) {
        if (p.size() < 6) return force ? p.size() : 0;
        auto at = [&](size_t i) { return static_cast<unsigned char>(p[i]) - 32; };
        mouseEvent(at(3), at(4), at(5), false, out);
        return 6;
    }
    if (p.rfind("\x1b[<", 0) == 0) {
        size_t i = 3;
        int values[3] = {0, 0, 0}, n = 0;
        for (; i < p.size(); ++i) {
            char c = p[i];
            if (c >= '0' && c <= '9')
                values[n] = std::min(values[n] * 10 + (c - '0'), 9999);
            else if (c == ';' && n < 2)
                ++n;
            else
                break;
        }
        if (i == p.size()) return force ? p.size() : 0;
        if ((p[i] == 'M' || p[i] == 'm') && n == 2) mouseEvent(values[0], values[1], values[2], p[i] == 'm', out);
        return i + 1;  // a malformed report is dropped whole
    }

    // The table: a whole sequence, unless it may still grow into a longer one.
    bool mayGrow = index.prefixes.count(p) != 0;
    if (mayGrow && !force) return 0;
    if (auto it = index.codes.find(p); it != index.codes.end()) {
        key(it->second);
        return p.size();
    }

    // Any other control sequence is dropped whole, never shown as keys.
    if (p.size() >= 2 && p[0] == '\x1b' && p[1] == '[') {
        size_t i = 2;
        while (i < p.size() && isCsiParameter(static_cast<unsigned char>(p[i]))) ++i;
        if (i < p.size() && isCsiFinal(static_cast<unsigned char>(p[i]))) return i + 1;
        if (i == p.size() && !force) return 0;
    } else if (p.size() >= 3 && p[0] == '\x1b' && p[1] == 'O') {
        return 3;
    }

    // UTF-8 for a typed character, or the meta bit for Alt.
    unsigned char lead = static_cast<unsigned char>(p[0]);
    if (lead >= 0x80) {
        size_t length = utf8Length(lead);
        size_t valid = 1;
        while (length && valid < length && valid < p.size() &&
               utf8Follows(lead, valid, static_cast<unsigned char>(p[valid])))
            ++valid;
        if (length && valid == length) {
            unsigned cp = lead & (length == 2 ? 0x1Fu : length == 3 ? 0x0Fu : 0x07u);
            for (size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(p[i]) & 0x3Fu);
            if (int code = cp437FromUnicode(cp); code >= 0) key(code);
            return length;
        }
        if (length && valid == p.size() && !force) return 0;  // the rest may still come
        std::string alt = std::string("\x1b") + static_cast<char>(lead & 0x7f);
        if (auto it = index.codes.find(alt); it != index.codes.end())
            key(it->second);
        else if (auto plain = index.codes.find(alt.substr(1)); plain != index.codes.end())
            key(plain->second);
        return 1;
    }

    // The longest table sequence at the front, then the rest afresh.
    for (size_t n = p.size(); n >= 1; --n) {
        if (auto it = index.codes.find(p.substr(0, n)); it != index.codes.end()) {
            key(it->second);
            return n;
        }
    }
    return 1;
}
