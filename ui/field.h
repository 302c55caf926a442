// The one-line field editor.
#pragma once

#include <string>

std::string editField(const std::string& text, int cursor, int row, int col, const std::string& prompt,
                      int promptAttribute, int maxLength, int width, int fieldAttribute, int fillChar,
                      const std::string& acceptKeys, const std::string& exitKeys, const std::string& allowed, int mode);

// Whether the field takes the character when it is typed: a printable
// ASCII character, one of `allowed` without regard to case ("" allows all).
bool fieldTakes(const std::string& allowed, char c);
