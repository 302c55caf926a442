// What a click on a line of the configuration screens marks: the span of
// text it chose, shown in reverse for a moment.
#pragma once

// Narrows columns first..last of a row to its first and last character that
// is neither blank, control nor frame; columns 78..79 when there is none.
void textSpan(int row, int& first, int& last);
// Shows columns first..last of a row in the reverse of the screen colours
// for a quarter of a second, then puts the span back as it was.
void flashReverse(int row, int first, int last);
