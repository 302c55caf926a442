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

constexpr int ext(int scan) { return 256 + scan; }

// Keys that xterm sends as CSI 1 ; m <final> or SS3 <final>, and the DOS codes.
struct FinalKey {
    char final;
    ModifiedCodes codes;
};
constexpr FinalKey FINAL_KEYS[] = {
    {'A', {keys::UP, keys::UP, ext(0x8D), ext(0x98)}},
    {'B', {keys::DOWN, keys::DOWN, ext(0x91), ext(0xA0)}},
    {'C', {keys::RIGHT, keys::RIGHT, keys::CTRL_RIGHT, ext(0x9D)}},
    {'D', {keys::LEFT, keys::LEFT, keys::CTRL_LEFT, ext(0x9B)}},
    {'H', {keys::HOME, keys::HOME, keys::CTRL_HOME, ext(0x97)}},
    {'F', {keys::END, keys::END, keys::CTRL_END, ext(0x9F)}},
    {'P', {ext(59), ext(84), ext(94), ext(104)}},
    {'Q', {ext(60), ext(85), ext(95), ext(105)}},
    {'R', {ext(61), ext(86), ext(96), ext(106)}},
    {'S', {ext(62), ext(87), ext(97), ext(107)}},
};

// Keys that VT220-style terminals send as CSI n ~ and CSI n ; m ~.
struct TildeKey {
    int number;
    ModifiedCodes codes;
};
constexpr TildeKey TILDE_KEYS[] = {
    {1, {keys::HOME, keys::HOME, keys::CTRL_HOME, ext(0x97)}},
    {7, {keys::HOME, keys::HOME, keys::CTRL_HOME, ext(0x97)}},
    {4, {keys::END, keys::END, keys::CTRL_END, ext(0x9F)}},
    {8, {keys::END, keys::END, keys::CTRL_END, ext(0x9F)}},
    {2, {keys::INS, keys::INS, ext(0x92), ext(0xA2)}},
    {3, {keys::DEL, keys::DEL, ext(0x93), ext(0xA3)}},
    {5, {keys::PGUP, keys::PGUP, ext(0x84), ext(0x99)}},
    {6, {keys::PGDN, keys::PGDN, ext(0x76), ext(0xA1)}},
    {11, {ext(59), ext(84), ext(94), ext(104)}},
    {12, {ext(60), ext(85), ext(95), ext(105)}},
    {13, {ext(61), ext(86), ext(96), ext(106)}},
    {14, {ext(62), ext(87), ext(97), ext(107)}},
    {15, {ext(63), ext(88), ext(98), ext(108)}},
    {17, {ext(64), ext(89), ext(99), ext(109)}},
    {18, {ext(65), ext(90), ext(100), ext(110)}},
    {19, {ext(66), ext(91), ext(101), ext(111)}},
    {20, {ext(67), ext(92), ext(102), ext(112)}},
    {21, {ext(68), ext(93), ext(103), ext(113)}},
    {23, {ext(0x85), ext(0x87), ext(0x89), ext(0x8B)}},
    {24, {ext(0x86), ext(0x88), ext(0x8A), ext(0x8C)}},
};

// Sequences that fit neither pattern: rxvt, the Linux console, keypad.
const KeySequence OTHER_SEQUENCES[] = {
    {"\x1b[Z", keys::SHIFT_TAB},
    {"\x1b[[A", ext(59)}, {"\x1b[[B", ext(60)}, {"\x1b[[C", ext(61)}, {"\x1b[[D", ext(62)}, {"\x1b[[E", ext(63)},
    {"\x1bOd", keys::CTRL_LEFT}, {"\x1bOc", keys::CTRL_RIGHT}, {"\x1bOa", ext(0x8D)}, {"\x1bOb", ext(0x91)},
    {"\x1b[a", keys::UP}, {"\x1b[b", keys::DOWN}, {"\x1b[c", keys::RIGHT}, {"\x1b[d", keys::LEFT},
    {"\x1b[7^", keys::CTRL_HOME}, {"\x1b[8^", keys::CTRL_END}, {"\x1b[1^", keys::CTRL_HOME}, {"\x1b[4^", keys::CTRL_END},
    {"\x1b[5^", ext(0x84)}, {"\x1b[6^", ext(0x76)}, {"\x1b[2^", ext(0x92)}, {"\x1b[3^", ext(0x93)},
    {"\x1b[7$", keys::HOME}, {"\x1b[8$", keys::END},
    {"\x1bOM", keys::ENTER}, {"\x1bOj", '*'}, {"\x1bOk", '+'}, {"\x1bOm", '-'}, {"\x1bOo", '/'},
};

// Alt with a key that has a scan code: Alt+1..Alt+0, Alt+-, Alt+=, and a few others.
const KeySequence ALT_OTHERS[] = {
    {"\x1b" "1", ext(0x78)}, {"\x1b" "2", ext(0x79)}, {"\x1b" "3", ext(0x7A)}, {"\x1b" "4", ext(0x7B)},
    {"\x1b" "5", ext(0x7C)}, {"\x1b" "6", ext(0x7D)}, {"\x1b" "7", ext(0x7E)}, {"\x1b" "8", ext(0x7F)},
    {"\x1b" "9", ext(0x80)}, {"\x1b" "0", ext(0x81)}, {"\x1b-", ext(0x82)},   {"\x1b=", ext(0x83)},
    {"\x1b\x7f", ext(0x0E)}, {std::string("\x1b\x08"), ext(0x0E)}, {"\x1b\r", ext(0x1C)},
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
    t.push_back({std::string(1, '\0'), ext(3)});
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
        for (int m = 2; m <= 16; ++m) t.push_back({"\x1b[" + n + ";" + std::to_string(m) + "~", withModifier(k.codes, m)});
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

int cp437FromUnicode(unsigned codePoint) {
    static const std::map<unsigned, int> reverse = [] {
        std::map<unsigned, int> m;
        for (int code = 128; code < 255; ++code) {
            const unsigned char* s = reinterpret_cast<const unsigned char*>(cp437Glyph(static_cast<unsigned char>(code)));
            unsigned cp = s[0] < 0xE0 ? ((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu)
                                      : ((s[0] & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
            m.emplace(cp, code);
        }
        return m;
    }();
    if (codePoint >= 0x20 && codePoint < 0x7f) return static_cast<int>(codePoint);
    auto it = reverse.find(codePoint);
    return it == reverse.end() ? -1 : it->second;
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
            if (c >= '0' && c <= '9') values[n] = std::min(values[n] * 10 + (c - '0'), 9999);
            else if (c == ';' && n < 2) ++n;
            else break;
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
        while (length && valid < length && valid < p.size() && utf8Follows(lead, valid, static_cast<unsigned char>(p[valid])))
            ++valid;
        if (length && valid == length) {
            unsigned cp = lead & (length == 2 ? 0x1Fu : length == 3 ? 0x0Fu : 0x07u);
            for (size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(p[i]) & 0x3Fu);
            if (int code = cp437FromUnicode(cp); code >= 0) key(code);
            return length;
        }
        if (length && valid == p.size() && !force) return 0;  // the rest may still come
        std::string alt = std::string("\x1b") + static_cast<char>(lead & 0x7f);
        if (auto it = index.codes.find(alt); it != index.codes.end()) key(it->second);
        else if (auto plain = index.codes.find(alt.substr(1)); plain != index.codes.end()) key(plain->second);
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
