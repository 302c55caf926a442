#include "platform/settings/toml_depth.h"

#include <vector>

namespace {

class DepthScan {
public:
    explicit DepthScan(const std::string& text) : text_(text) {}

    TomlDepthProblem run() {
        while (!done()) {
            switch (mode_) {
            case Mode::LINE_START: lineStart(); break;
            case Mode::REST_OF_LINE: restOfLine(); break;
            case Mode::KEY: tableKey(); break;
            case Mode::VALUE: value(); break;
            }
        }
        return problem_;
    }

private:
    enum class Mode {
        LINE_START,    // the start of a line outside every bracket: a key, a table header or nothing
        REST_OF_LINE,  // after a table header, or a line that is not a key: up to the line's end
        KEY,           // inside an inline table, where a key comes
        VALUE,         // after "=", or inside an array
    };

    bool done() const { return problem_.line != 0 || at_ >= text_.size(); }
    char peek(size_t ahead = 0) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0'; }
    void advance() {
        if (text_[at_++] == '\n') {
            ++line_;
            lineBegins_ = at_;
        }
    }
    static bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

    void fail(size_t where, int line, size_t lineBegins, const std::string& what) {
        // Columns count characters, not the bytes of their UTF-8.
        int column = 1;
        for (size_t i = lineBegins; i < where; ++i)
            if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++column;
        problem_ = {line, column, what};
    }

    void comment() {
        while (!done() && peek() != '\n') advance();
    }

    // A string in any of its four forms, from its opening quote; a
    // one-line string left open ends with its line.
    void string() {
        const char quote = peek();
        const bool basic = quote == '"';
        if (peek(1) == quote && peek(2) == quote) {
            advance(), advance(), advance();
            while (!done()) {
                if (basic && peek() == '\\') {
                    advance();
                    if (!done()) advance();
                } else if (peek() == quote && peek(1) == quote && peek(2) == quote) {
                    advance(), advance(), advance();
                    // Up to two quotes may stand just inside the closing three.
                    for (int extra = 0; extra < 2 && peek() == quote; ++extra) advance();
                    return;
                } else {
                    advance();
                }
            }
            return;
        }
        advance();
        while (!done() && peek() != '\n') {
            char c = peek();
            advance();
            if (c == quote) return;
            if (basic && c == '\\' && !done() && peek() != '\n') advance();
        }
    }

    // A key from its first character: its parts counted, up to what ends it
    // ("=", "]" or anything that is not part of a key).
    void key() {
        const size_t begins = at_, lineBegins = lineBegins_;
        const int line = line_;
        int parts = 0;
        for (;;) {
            while (!done() && blank(peek())) advance();
            if (done()) return;
            char c = peek();
            if (c == '"' || c == '\'') {
                string();
            } else {
                size_t before = at_;
                while (!done() && !blank(peek()) && peek() != '.' && peek() != '=' && peek() != ']' && peek() != '#' &&
                       peek() != '\n' && peek() != '"' && peek() != '\'' && peek() != ',' && peek() != '{' &&
                       peek() != '}' && peek() != '[')
                    advance();
                if (at_ == before && peek() != '.') return;
            }
            if (++parts > TOML_LONGEST_KEY) {
                fail(begins, line, lineBegins, "a key of more than " + std::to_string(TOML_LONGEST_KEY) + " parts");
                return;
            }
            while (!done() && blank(peek())) advance();
            if (done() || peek() != '.') return;
            advance();
        }
    }

    void open(char bracket) {
        if (static_cast<int>(open_.size()) >= TOML_DEEPEST_NESTING) {
            fail(at_, line_, lineBegins_,
                 "arrays and inline tables nested more than " + std::to_string(TOML_DEEPEST_NESTING) + " deep");
            return;
        }
        open_.push_back(bracket);
        advance();
    }

    void close(char bracket) {
        if (!open_.empty() && open_.back() == bracket) open_.pop_back();
        advance();
    }

    void lineStart() {
        char c = peek();
        if (blank(c) || c == '\n') {
            advance();
        } else if (c == '#') {
            comment();
        } else if (c == '[') {
            advance();
            if (peek() == '[') advance();
            key();
            mode_ = Mode::REST_OF_LINE;
        } else {
            size_t before = at_;
            key();
            if (peek() == '=') {
                advance();
                mode_ = Mode::VALUE;
            } else {
                if (at_ == before) advance();
                mode_ = Mode::REST_OF_LINE;
            }
        }
    }

    void restOfLine() {
        if (peek() == '\n') mode_ = open_.empty() ? Mode::LINE_START : Mode::VALUE;
        advance();
    }

    void tableKey() {
        char c = peek();
        if (blank(c) || c == '\n' || c == ',') {
            advance();
        } else if (c == '#') {
            comment();
        } else if (c == '}') {
            close('{');
            mode_ = Mode::VALUE;
        } else {
            size_t before = at_;
            key();
            if (at_ == before) advance();
            if (peek() == '=') advance();
            mode_ = Mode::VALUE;
        }
    }

    void value() {
        switch (peek()) {
        case '\n':
            if (open_.empty()) mode_ = Mode::LINE_START;
            advance();
            break;
        case '#': comment(); break;
        case '"':
        case '\'': string(); break;
        case '[': open('['); break;
        case '{':
            open('{');
            mode_ = Mode::KEY;
            break;
        case ']': close('['); break;
        case '}': close('{'); break;
        case ',':
            advance();
            if (!open_.empty() && open_.back() == '{') mode_ = Mode::KEY;
            break;
        default: advance(); break;
        }
    }

    const std::string& text_;
    size_t at_ = 0;
    int line_ = 1;
    size_t lineBegins_ = 0;
    Mode mode_ = Mode::LINE_START;
    std::vector<char> open_;  // '[' for an array, '{' for an inline table
    TomlDepthProblem problem_;
};

}  // namespace

TomlDepthProblem tomlDepthProblem(const std::string& text) { return DepthScan(text).run(); }
